// SPDX-License-Identifier: MIT
// focusback on sway: one get_tree snapshot, activation by a focus command on
// the owner's most recently focused view, and confirmation by reading which
// view has the focus, woken early by sway's window events.
#include "sway_window_platform.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include "sway_ipc.h"
#include "sway_tree_rules.h"
#include "xcb_client_pids.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// The run sets its own limit before its first query; this is only in case it does not.
constexpr auto kDefaultWaitLimit = 800ms;

std::vector<std::string> socketCandidates(const WaylandCompositor& compositor) {
    std::vector<std::string> paths;
    for (const char* name : {"SWAYSOCK", "I3SOCK"})
        if (const char* value = std::getenv(name); value && *value) paths.emplace_back(value);
    // Where sway puts its socket when the environment does not say.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        paths.push_back(std::string(runtime) + "/sway-ipc." + std::to_string(getuid()) + "." +
                        std::to_string(compositor.pid) + ".sock");
    return paths;
}

bool isAlive(std::int32_t pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

class SwayDesktop {
public:
    SwayDesktop(SwayIpc commands, std::string socketPath, pid_t compositor, Deadline deadline)
        : commands_(std::move(commands)),
          socketPath_(std::move(socketPath)),
          compositor_(compositor),
          deadline_(deadline) {}

    // The run's one snapshot of the tree, taken on first use, with the X
    // server's pids for its XWayland views.
    const sway::Tree& tree() {
        if (!snapshot_) {
            snapshot_ = fetchTree().value_or(sway::Tree{});
            xPids_ = xwaylandClientPids(sway::x11Windows(*snapshot_), {compositor_}, deadline_);
        }
        return *snapshot_;
    }
    const sway::XClientPids& xPids() {
        tree();
        return xPids_;
    }
    std::optional<std::int32_t> focusedPid() {
        const auto now = fetchTree();
        const sway::View* view = now ? sway::focusedView(*now) : nullptr;
        if (!view) return std::nullopt;
        if (view->x11Window && !xPids_.contains(view->x11Window))
            xPids_.merge(xwaylandClientPids({view->x11Window}, {compositor_}, deadline_));
        return sway::trustedPid(*view, xPids_);
    }

    void boundWaitsBy(Deadline limit) { deadline_ = limit; }

    void activate(std::int64_t view) {
        // Subscribed before the command, so no focus event of it is missed.
        if (auto events = SwayIpc::connect(socketPath_, deadline_)) {
            const auto reply = events->request(SwayIpc::subscribe, R"(["window"])", deadline_);
            if (reply) events_ = std::move(events);
        }
        commands_.request(SwayIpc::runCommand, sway::focusCommand(view), deadline_);
    }

    // Sleeps until `date`, or until sway reports a change of its windows.
    void waitForEvents(MonotonicClock::time_point date) {
        if (!events_) {
            while (const int left = millisecondsLeft(date)) poll(nullptr, 0, left);
            return;
        }
        if (!waitReadable(events_->fd(), date)) return;
        // Only the wake-up matters: what changed is read from the tree.
        char scratch[4096];
        for (;;) {
            const ssize_t got = recv(events_->fd(), scratch, sizeof scratch, MSG_DONTWAIT);
            if (got > 0) continue;
            if (got < 0 && errno == EINTR) continue;
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) events_.reset();
            return;
        }
    }

private:
    std::optional<sway::Tree> fetchTree() {
        const auto reply = commands_.request(SwayIpc::getTree, {}, deadline_);
        return reply ? sway::parseTree(*reply) : std::nullopt;
    }

    SwayIpc commands_;
    std::optional<SwayIpc> events_;
    std::string socketPath_;
    pid_t compositor_;
    Deadline deadline_;
    std::optional<sway::Tree> snapshot_;
    sway::XClientPids xPids_;
};

class ListCursor final : public WindowCursor {
public:
    explicit ListCursor(std::vector<ListedWindow> windows) : windows_(std::move(windows)) {}
    std::optional<ListedWindow> next() override {
        if (at_ >= windows_.size()) return std::nullopt;
        return std::move(windows_[at_++]);
    }

private:
    std::vector<ListedWindow> windows_;
    std::size_t at_ = 0;
};

class SwayWindowList final : public WindowList {
public:
    explicit SwayWindowList(std::shared_ptr<SwayDesktop> desktop) : desktop_(std::move(desktop)) {}
    // sway's list is always of on-screen views, and it has no desktop elements.
    std::unique_ptr<WindowCursor> copyWindowInfo(CGWindowListOption, CGWindowID) override {
        return std::make_unique<ListCursor>(sway::onScreenWindows(desktop_->tree(), desktop_->xPids()));
    }

private:
    std::shared_ptr<SwayDesktop> desktop_;
};

class SwayApplication final : public RunningApplication {
public:
    SwayApplication(std::shared_ptr<SwayDesktop> desktop, std::int32_t pid) : desktop_(std::move(desktop)), pid_(pid) {}
    // Wayland clients have no bundles; names come with the application registry.
    std::optional<std::string> bundlePath() const override { return std::nullopt; }
    std::optional<std::string> localizedName() const override { return std::nullopt; }
    std::optional<std::string> bundleIdentifier() const override { return std::nullopt; }
    std::int64_t activationPolicy() const override {
        return std::int64_t(sway::activationPolicyOf(pid_, desktop_->tree(), desktop_->xPids()));
    }
    std::int32_t processIdentifier() const override { return pid_; }
    // sway focuses what it is told; there are no options.
    bool activateWithOptions(ActivationOptions, std::optional<WindowNumber> window) override {
        const auto view = sway::activationTarget(pid_, window, desktop_->tree(), desktop_->xPids());
        if (!view) return false;
        desktop_->activate(*view);
        return true;
    }

private:
    std::shared_ptr<SwayDesktop> desktop_;
    std::int32_t pid_;
};

class SwayRunningApplications final : public RunningApplications {
public:
    explicit SwayRunningApplications(std::shared_ptr<SwayDesktop> desktop) : desktop_(std::move(desktop)) {}
    std::unique_ptr<RunningApplication> runningApplicationWithProcessIdentifier(std::int32_t pid) override {
        if (!isAlive(pid)) return nullptr;
        return std::make_unique<SwayApplication>(desktop_, pid);
    }
    std::unique_ptr<RunningApplication> frontmostApplication() override {
        const auto pid = desktop_->focusedPid();
        return pid ? runningApplicationWithProcessIdentifier(*pid) : nullptr;
    }

private:
    std::shared_ptr<SwayDesktop> desktop_;
};

class SwayRunLoop final : public RunLoop {
public:
    explicit SwayRunLoop(std::shared_ptr<SwayDesktop> desktop) : desktop_(std::move(desktop)) {}
    MonotonicClock::time_point now() const override { return MonotonicClock::now(); }
    void runUntil(MonotonicClock::time_point date) override { desktop_->waitForEvents(date); }
    void boundWaitsBy(MonotonicClock::time_point limit) override { desktop_->boundWaitsBy(limit); }

private:
    std::shared_ptr<SwayDesktop> desktop_;
};

}  // namespace

std::optional<WindowPlatform> openSwayWindowPlatform(const WaylandCompositor& compositor, Deadline deadline) {
    for (const std::string& path : socketCandidates(compositor)) {
        auto ipc = SwayIpc::connect(path, deadline);
        if (!ipc || ipc->serverProcessId() != compositor.pid) continue;
        auto desktop = std::make_shared<SwayDesktop>(std::move(*ipc), path, compositor.pid,
                                                     MonotonicClock::now() + kDefaultWaitLimit);
        return WindowPlatform{
            std::make_unique<EquivalentVersionGate>(OperatingSystemVersion{14, 0, 0}),
            std::make_unique<SwayWindowList>(desktop),
            std::make_unique<SwayRunningApplications>(desktop),
            std::make_unique<SwayRunLoop>(desktop),
        };
    }
    return std::nullopt;
}

}  // namespace platform
