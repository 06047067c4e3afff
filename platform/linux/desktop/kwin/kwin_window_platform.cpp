// SPDX-License-Identifier: MIT
// focusback on KWin, through its scripting interface on the session bus: a
// script reports the windows once, another activates the chosen window and
// reports each change of the active window, which wakes the confirmation.
// Scripts come from memory (a memfd KWin reads through /proc), and every
// script is unloaded again on the way out, by a guard process of ours
// should the run be killed first.
#include "kwin_window_platform.h"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>

#include "desktop_window_platform.h"
#include "kwin_script_guard.h"
#include "kwin_scripts.h"
#include "kwin_window_rules.h"
#include "procfs_socket_holder.h"
#include "sdbus_session.h"
#include "xcb_client_pids.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr const char* kKwinName = "org.kde.KWin";
constexpr const char* kReportPath = "/";
constexpr const char* kReportInterface = "local.focusback.KWinReport";
// The run sets its own limit before its first query; this is only in case it does not.
constexpr auto kDefaultWaitLimit = 800ms;
// Unloading a script is a request sent on the way out; writing it gets this long.
constexpr auto kUnloadTime = 200ms;

// One script loaded into KWin from a memfd, unloaded when it goes.
class KwinScript {
public:
    static std::unique_ptr<KwinScript> load(SdBusSession& bus, const std::string& kwin, const std::string& pluginName,
                                            const std::string& text, Deadline deadline) {
        UniqueFd memory{memfd_create(pluginName.c_str(), MFD_CLOEXEC)};
        if (!memory || write(memory.get(), text.data(), text.size()) != ssize_t(text.size())) return nullptr;
        // KWin reads the file when the script runs, so the memfd stays open until it is unloaded.
        const std::string path = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(memory.get());
        const auto reply = bus.call(
            kwin, "/Scripting", "org.kde.kwin.Scripting", "loadScript", deadline,
            [&](sd_bus_message* m) { return sd_bus_message_append(m, "ss", path.c_str(), pluginName.c_str()); });
        std::int32_t id = -1;
        if (!reply || sd_bus_message_read(reply.get(), "i", &id) < 0 || id < 0) {
            // A name already taken, or no answer: make sure nothing of ours stays behind.
            bus.send(kwin, "/Scripting", "org.kde.kwin.Scripting", "unloadScript", deadline,
                     [&](sd_bus_message* m) { return sd_bus_message_append(m, "s", pluginName.c_str()); });
            return nullptr;
        }
        return std::unique_ptr<KwinScript>(new KwinScript(bus, kwin, pluginName, std::move(memory), id));
    }

    ~KwinScript() {
        bus_.send(kwin_, "/Scripting", "org.kde.kwin.Scripting", "unloadScript", MonotonicClock::now() + kUnloadTime,
                  [&](sd_bus_message* m) { return sd_bus_message_append(m, "s", pluginName_.c_str()); });
    }

    // KWin 6 puts each script at /Scripting/ScriptN, KWin 5 at /N.
    bool run(Deadline deadline) {
        const std::string id = std::to_string(id_);
        for (const std::string& path : {"/Scripting/Script" + id, "/" + id})
            if (bus_.call(kwin_, path, "org.kde.kwin.Script", "run", deadline)) return true;
        return false;
    }

private:
    KwinScript(SdBusSession& bus, std::string kwin, std::string pluginName, UniqueFd memory, std::int32_t id)
        : bus_(bus), kwin_(std::move(kwin)), pluginName_(std::move(pluginName)), memory_(std::move(memory)), id_(id) {}
    SdBusSession& bus_;
    std::string kwin_;
    std::string pluginName_;
    UniqueFd memory_;
    std::int32_t id_;
};

class KwinSession final : public DesktopSession {
public:
    KwinSession(std::unique_ptr<SdBusSession> bus, std::string kwin, std::vector<pid_t> compositor)
        : bus_(std::move(bus)),
          kwin_(std::move(kwin)),
          compositor_(std::move(compositor)),
          limit_(MonotonicClock::now() + kDefaultWaitLimit),
          guard_(kwin_, {pluginName("snapshot"), pluginName("activate")}) {
        // Only KWin's own connection may report to us.
        bus_->serve(kReportPath, [this](sd_bus_message* message) { receive(message); });
    }
    // Unloading writes to the bus, which may hand a late report to receive():
    // done first, while every member it touches is still there.
    ~KwinSession() override { activation_.reset(); }

    void boundWaitsBy(Deadline limit) override { limit_ = limit; }

    std::unique_ptr<WindowCursor> openSnapshot() override {
        return std::make_unique<ListedWindowsCursor>(kwin::onScreenWindows(snapshot(), xPids()));
    }
    ActivationPolicy activationPolicyOf(std::int32_t pid) override {
        return kwin::activationPolicyOf(pid, snapshot(), xPids());
    }
    // KWin activates what a script asks for.
    bool activate(std::int32_t pid, std::optional<WindowNumber> window) override {
        const kwin::Window* target = kwin::activationTarget(pid, window, snapshot(), xPids());
        if (!target) return false;
        activation_.reset();
        activation_ = KwinScript::load(*bus_, kwin_, pluginName("activate"),
                                       kwin::activationScript(reportAddress(), target->id), limit_);
        if (activation_) activation_->run(limit_);
        return true;
    }

    // The active window's owner, as last reported after the activation.
    std::optional<std::int32_t> frontmostPid() override {
        bus_->processUntil(MonotonicClock::time_point{}, [] { return false; });
        if (!active_) return std::nullopt;
        if (active_->x11Window && !xPids_.contains(active_->x11Window))
            if (auto more = xwaylandClientPids({active_->x11Window}, compositor_, limit_)) xPids_.merge(*more);
        return kwin::trustedPid(*active_, xPids_);
    }

    // Serves the bus until `date`, or until KWin reports a new active window.
    void waitUntil(MonotonicClock::time_point date) override {
        const unsigned seen = reports_;
        bus_->processUntil(date, [&] { return reports_ != seen; });
    }

private:
    // The run's one snapshot, taken on first use.
    const kwin::Snapshot& snapshot() {
        if (!snapshot_) {
            snapshot_ = takeSnapshot().value_or(kwin::Snapshot{});
            xPids_ = xwaylandClientPids(kwin::x11Windows(*snapshot_), compositor_, limit_)
                         .value_or(std::map<std::uint32_t, std::int32_t>{});
        }
        return *snapshot_;
    }
    const std::map<std::uint32_t, std::int32_t>& xPids() {
        snapshot();
        return xPids_;
    }

    kwin::ReportAddress reportAddress() const { return {bus_->uniqueName(), kReportPath, kReportInterface}; }
    static std::string pluginName(const char* purpose) {
        return "focusback-" + std::to_string(getpid()) + "-" + purpose;
    }

    std::optional<kwin::Snapshot> takeSnapshot() {
        auto script =
            KwinScript::load(*bus_, kwin_, pluginName("snapshot"), kwin::snapshotScript(reportAddress()), limit_);
        if (!script || !script->run(limit_)) return std::nullopt;
        bus_->processUntil(limit_, [&] { return snapshotText_.has_value(); });
        script.reset();
        return snapshotText_ ? kwin::parseSnapshot(*snapshotText_) : std::nullopt;
    }

    void receive(sd_bus_message* message) {
        const char* sender = sd_bus_message_get_sender(message);
        if (!sender || kwin_ != sender) return;
        if (!sd_bus_message_is_method_call(message, kReportInterface, nullptr)) return;
        const char* text = nullptr;
        if (sd_bus_message_read(message, "s", &text) < 0 || !text) return;
        const std::string member = sd_bus_message_get_member(message);
        if (member == "snapshot" && !snapshotText_) {
            snapshotText_ = text;
        } else if (member == "active") {
            active_ = kwin::parseActiveWindow(text);
            ++reports_;
        }
    }

    std::unique_ptr<SdBusSession> bus_;
    std::string kwin_;               // the unique name that owns org.kde.KWin
    std::vector<pid_t> compositor_;  // the socket's process, and KWin's own when that is another
    Deadline limit_;
    std::optional<std::string> snapshotText_;
    std::optional<kwin::Snapshot> snapshot_;
    std::map<std::uint32_t, std::int32_t> xPids_;
    std::unique_ptr<KwinScript> activation_;
    std::optional<kwin::Window> active_;
    unsigned reports_ = 0;
    KwinScriptGuard guard_;  // unloads the scripts should the run end before it does
};

}  // namespace

std::optional<WindowPlatform> openKwinWindowPlatform(const WaylandCompositor& compositor, Deadline deadline) {
    auto bus = SdBusSession::open(deadline);
    if (!bus) return std::nullopt;
    // The name's owner must be the compositor itself, not a process that took
    // the name: the process behind the Wayland socket, or the one it handed
    // the socket to (Plasma's kwin_wayland_wrapper makes it for kwin_wayland).
    const auto owner = bus->nameOwner(kKwinName, deadline);
    const auto ownerPid = owner ? bus->processIdOf(*owner, deadline) : std::nullopt;
    if (!ownerPid || (*ownerPid != compositor.pid && !holdsListeningSocket(*ownerPid, compositor.socketPath)))
        return std::nullopt;
    return desktopWindowPlatform(
        std::make_shared<KwinSession>(std::move(bus), *owner, std::vector<pid_t>{compositor.pid, *ownerPid}));
}

}  // namespace platform
