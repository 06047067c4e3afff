// SPDX-License-Identifier: MIT
// focusback on KWin, through its scripting interface on the session bus: one
// script a run reports the windows in a call to us, and our answer to that
// call, once the window is chosen, has it activate the window and report
// each change of the active window, which wakes the confirmation. The script
// comes from memory (a memfd KWin reads through /proc), and it is unloaded
// again on the way out, by a guard process of ours should the run be killed
// first.
#include "kwin_window_platform.h"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>

#include "dbus_session.h"
#include "kwin_script_guard.h"
#include "kwin_scripts.h"
#include "kwin_window_rules.h"
#include "procfs_socket_holder.h"
#include "window_platform.h"
#include "xwayland_window_pids.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr const char* kKwinName = "org.kde.KWin";
constexpr const char* kReportPath = "/";
constexpr const char* kReportInterface = "local.focusback.KWinReport";
// Unloading a script is a request sent on the way out; writing it gets this long.
constexpr auto kUnloadTime = 200ms;

// The run's script, by our pid: a run killed before its guard unloaded it
// leaves a name that no later run of the same pid can take.
std::string pluginName() {
    return "focusback-" + std::to_string(getpid());
}

// One script loaded into KWin from a memfd, unloaded when it goes.
class KwinScript {
public:
    static std::unique_ptr<KwinScript> load(DbusSession& bus, const std::string& kwin, const std::string& pluginName,
                                            const std::string& text, Deadline deadline) {
        UniqueFd memory{memfd_create(pluginName.c_str(), MFD_CLOEXEC)};
        if (!memory || write(memory.get(), text.data(), text.size()) != ssize_t(text.size())) return nullptr;
        // KWin reads the file when the script runs, so the memfd stays open until it is unloaded.
        const std::string path = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(memory.get());
        const auto reply = bus.call(kwin, "/Scripting", "org.kde.kwin.Scripting", "loadScript", deadline,
                                    dbus::BodyWriter().string(path).string(pluginName));
        const auto id = reply ? dbus::BodyReader(*reply).readInt32() : std::nullopt;
        if (!id || *id < 0) {
            // A name already taken, or no answer: make sure nothing of ours stays behind.
            bus.send(kwin, "/Scripting", "org.kde.kwin.Scripting", "unloadScript", deadline,
                     dbus::BodyWriter().string(pluginName));
            return nullptr;
        }
        return std::unique_ptr<KwinScript>(new KwinScript(bus, kwin, pluginName, std::move(memory), *id));
    }

    ~KwinScript() {
        bus_.send(kwin_, "/Scripting", "org.kde.kwin.Scripting", "unloadScript", MonotonicClock::now() + kUnloadTime,
                  dbus::BodyWriter().string(pluginName_));
    }

    // KWin 6 puts each script at /Scripting/ScriptN, KWin 5 at /N: both are
    // asked at once, and the one that is not there answers with an error.
    // The script reports before KWin answers, so the answers are not awaited.
    void startRun(Deadline deadline) {
        const std::string id = std::to_string(id_);
        runs_.clear();
        for (const std::string& path : {"/Scripting/Script" + id, "/" + id})
            runs_.push_back(bus_.start(kwin_, path, "org.kde.kwin.Script", "run", deadline));
    }
    // Neither path ran it.
    bool runFailed() const {
        for (const auto& run : runs_)
            if (!run->failed()) return false;
        return true;
    }

private:
    KwinScript(DbusSession& bus, std::string kwin, std::string pluginName, UniqueFd memory, std::int32_t id)
        : bus_(bus), kwin_(std::move(kwin)), pluginName_(std::move(pluginName)), memory_(std::move(memory)), id_(id) {}
    DbusSession& bus_;
    std::string kwin_;
    std::string pluginName_;
    UniqueFd memory_;
    std::int32_t id_;
    std::vector<std::shared_ptr<DbusSession::Pending>> runs_;
};

class KwinSession final : public DesktopSession {
public:
    KwinSession(std::unique_ptr<DbusSession> bus, std::string kwin, std::vector<pid_t> compositor,
                std::unique_ptr<KwinScriptGuard> guard)
        : bus_(std::move(bus)),
          kwin_(std::move(kwin)),
          snapshot_(std::move(compositor)),
          limit_(MonotonicClock::now() + kConfirmationWait),
          guard_(std::move(guard)) {
        // Only KWin's own connection may report to us.
        bus_->serve(kReportPath, [this](const dbus::Message& message) { return receive(message); });
    }
    // A script still waiting for our choice is told there is none, then
    // unloaded; unloading writes to the bus, which may hand a late report to
    // receive(): done first, while every member it touches is still there.
    ~KwinSession() override {
        if (chosen_) bus_->answer(*chosen_, "");
        chosen_.reset();
        script_.reset();
    }

    void boundWaitsBy(Deadline limit) override { limit_ = limit; }

    std::unique_ptr<WindowCursor> openSnapshot() override {
        return std::make_unique<ListedWindowsCursor>(kwin::onScreenWindows(snapshot(), xPids()));
    }
    ActivationPolicy activationPolicyOf(std::int32_t pid) override {
        return kwin::activationPolicyOf(pid, snapshot(), xPids());
    }
    // The script waits for the answer to its report: the window to activate.
    bool activate(std::int32_t pid, std::optional<WindowNumber> window) override {
        const kwin::Window* target = kwin::activationTarget(pid, window, snapshot(), xPids());
        if (!target || !chosen_) return false;
        bus_->answer(*chosen_, target->id);
        chosen_.reset();
        return true;
    }

    // The active window's owner, as last reported after the activation.
    std::optional<std::int32_t> frontmostPid() override {
        bus_->processUntil(MonotonicClock::time_point{}, [] { return false; });
        if (!active_) return std::nullopt;
        return snapshot_.pids().trustedPidOf(*active_, limit_);
    }

    // Serves the bus until `date`, or until KWin reports a new active window.
    void waitUntil(MonotonicClock::time_point date) override {
        const unsigned seen = reports_;
        bus_->processUntil(date, [&] { return reports_ != seen; });
    }

private:
    const kwin::Snapshot& snapshot() {
        return snapshot_.get([this] { return takeSnapshot(); }, limit_);
    }
    const XClientPids& xPids() {
        snapshot();
        return snapshot_.xPids();
    }

    kwin::ReportAddress reportAddress() const { return {bus_->uniqueName(), kReportPath, kReportInterface}; }

    std::optional<kwin::Snapshot> takeSnapshot() {
        script_ = KwinScript::load(*bus_, kwin_, pluginName(), kwin::runScript(reportAddress()), limit_);
        if (!script_) return std::nullopt;
        script_->startRun(limit_);
        bus_->processUntil(limit_, [&] { return snapshotText_.has_value() || script_->runFailed(); });
        return snapshotText_ ? kwin::parseSnapshot(*snapshotText_) : std::nullopt;
    }

    // True when the call is kept, to be answered with the choice.
    // The sender is the bus's word, the only peer we talk to.
    bool receive(const dbus::Message& message) {
        if (message.sender.empty() || kwin_ != message.sender) return false;
        if (message.interface != kReportInterface) return false;
        const auto text = dbus::BodyReader(message).readString();
        if (!text) return false;
        const std::string& member = message.member;
        if (member == "snapshot" && !snapshotText_) {
            snapshotText_ = *text;
            chosen_ = message;
            return true;
        }
        if (member == "active") {
            active_ = kwin::parseActiveWindow(*text);
            ++reports_;
        }
        return false;
    }

    std::unique_ptr<DbusSession> bus_;
    std::string kwin_;  // the unique name that owns org.kde.KWin
    // The run's one snapshot, and the X pids of the XWayland of the socket's
    // process, and of KWin's own when that is another.
    SnapshotWithXPids<kwin::Snapshot> snapshot_;
    Deadline limit_;
    std::optional<std::string> snapshotText_;
    std::optional<dbus::Message> chosen_;  // the script's report, answered with the window to activate
    std::unique_ptr<KwinScript> script_;
    std::optional<kwin::Window> active_;
    unsigned reports_ = 0;
    std::unique_ptr<KwinScriptGuard> guard_;  // unloads the script should the run end before it does
};

}  // namespace

std::unique_ptr<DesktopSession> connectKwinDesktop(const WaylandCompositor& compositor, Deadline deadline) {
    // Before any script is loaded, however the run ends; forked first, while
    // the process is small (before the bus connection), which makes it cheap.
    auto guard = std::make_unique<KwinScriptGuard>(std::vector<std::string>{pluginName()});
    auto bus = DbusSession::open(deadline);
    if (!bus) return nullptr;
    // The name's owner must be the compositor itself, not a process that took
    // the name: the process behind the Wayland socket, or the one it handed
    // the socket to (Plasma's kwin_wayland_wrapper makes it for kwin_wayland).
    const auto owner = bus->nameOwner(kKwinName, deadline);
    if (!owner) return nullptr;
    guard->watch(*owner);
    const auto ownerPid = bus->processIdOf(*owner, deadline);
    if (!ownerPid || (*ownerPid != compositor.pid && !holdsListeningSocket(*ownerPid, compositor.socketPath)))
        return nullptr;
    return std::make_unique<KwinSession>(std::move(bus), *owner, std::vector<pid_t>{compositor.pid, *ownerPid},
                                         std::move(guard));
}

}  // namespace platform
