// SPDX-License-Identifier: MIT
// focusback on sway: one get_tree snapshot, activation by a focus command on
// the owner's most recently focused view, and confirmation by asking the
// seat which view has the focus, woken early by sway's window events.
#include "sway_window_platform.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "desktop_window_platform.h"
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

class SwaySession final : public DesktopSession {
public:
    SwaySession(SwayIpc commands, std::string socketPath, pid_t compositor, Deadline deadline)
        : commands_(std::move(commands)),
          socketPath_(std::move(socketPath)),
          compositor_(compositor),
          deadline_(deadline) {}

    // sway's list is always of on-screen views, and it has no desktop elements.
    std::unique_ptr<WindowCursor> openSnapshot() override {
        return std::make_unique<ListedWindowsCursor>(sway::onScreenWindows(tree(), xPids()));
    }
    ActivationPolicy activationPolicyOf(std::int32_t pid) override {
        return sway::activationPolicyOf(pid, tree(), xPids());
    }
    // sway focuses what it is told: the owner's view that `window` names, or
    // its most recently focused one.
    bool activate(std::int32_t pid, std::optional<WindowNumber> window) override {
        const auto view = sway::activationTarget(pid, window, tree(), xPids());
        if (!view) return false;
        // Subscribed before the command, so no focus event of it is missed.
        if (auto events = SwayIpc::connect(socketPath_, deadline_)) {
            const auto reply = events->request(SwayIpc::subscribe, R"(["window"])", deadline_);
            if (reply) events_ = std::move(events);
        }
        commands_.request(SwayIpc::runCommand, sway::focusCommand(*view), deadline_);
        return true;
    }
    // The seat's focus, asked afresh, is a view of the snapshot or none that
    // can be the target: the tree is not read again.
    std::optional<std::int32_t> frontmostPid() override {
        const auto reply = commands_.request(SwayIpc::getSeats, {}, deadline_);
        const auto focus = reply ? sway::seatFocus(*reply) : std::nullopt;
        const sway::View* view = focus ? sway::viewWithId(tree(), *focus) : nullptr;
        if (!view) return std::nullopt;
        if (view->x11Window && !xPids_.contains(view->x11Window))
            if (auto more = xwaylandClientPids({view->x11Window}, {compositor_}, deadline_)) xPids_.merge(*more);
        return sway::trustedPid(*view, xPids_);
    }

    void boundWaitsBy(Deadline limit) override { deadline_ = limit; }

    // Sleeps until `date`, or until sway reports a change of its windows.
    void waitUntil(MonotonicClock::time_point date) override {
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
    // The run's one snapshot of the tree, taken on first use, with the X
    // server's pids for its XWayland views.
    const sway::Tree& tree() {
        if (!snapshot_) {
            snapshot_ = fetchTree().value_or(sway::Tree{});
            xPids_ = xwaylandClientPids(sway::x11Windows(*snapshot_), {compositor_}, deadline_)
                         .value_or(sway::XClientPids{});
        }
        return *snapshot_;
    }
    const sway::XClientPids& xPids() {
        tree();
        return xPids_;
    }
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

}  // namespace

std::optional<WindowPlatform> openSwayWindowPlatform(const WaylandCompositor& compositor, Deadline deadline) {
    for (const std::string& path : socketCandidates(compositor)) {
        auto ipc = SwayIpc::connect(path, deadline);
        if (!ipc || ipc->serverProcessId() != compositor.pid) continue;
        return desktopWindowPlatform(std::make_shared<SwaySession>(std::move(*ipc), path, compositor.pid,
                                                                   MonotonicClock::now() + kDefaultWaitLimit));
    }
    return std::nullopt;
}

}  // namespace platform
