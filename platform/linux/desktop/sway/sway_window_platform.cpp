// SPDX-License-Identifier: MIT
// focusback on sway, all on the one connection that was checked: one
// get_tree snapshot, read as it arrives; activation by a focus command on
// the owner's most recently focused view, sent without waiting, and
// confirmation by asking the seat which view has the focus (sway answers in
// order, so the first answer comes after the focus moved). Only when that
// does not confirm it are sway's window events subscribed to, to wake the
// wait early.
#include "sway_window_platform.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "posix_poll.h"
#include "sway_ipc.h"
#include "sway_tree_rules.h"
#include "window_platform.h"
#include "xwayland_window_pids.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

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
    SwaySession(SwayIpc ipc, pid_t compositor, Deadline deadline)
        : ipc_(std::move(ipc)), deadline_(deadline), snapshot_({compositor}) {}

    // sway's list is always of on-screen views, and it has no desktop
    // elements. The snapshot and the X pids live as long as the session.
    std::unique_ptr<WindowCursor> openSnapshot() override {
        const sway::Tree& snapshot = tree();
        return std::make_unique<sway::OnScreenWindowCursor>(snapshot, snapshot_.xPids());
    }
    ActivationPolicy activationPolicyOf(std::int32_t pid) override {
        return sway::activationPolicyOf(pid, tree(), xPids());
    }
    // sway focuses what it is told: the owner's view that `window` names, or
    // its most recently focused one. The reply is read past by the first poll.
    bool activate(std::int32_t pid, std::optional<WindowNumber> window) override {
        const auto view = sway::activationTarget(pid, window, tree(), xPids());
        if (!view) return false;
        ipc_.post(SwayIpc::runCommand, sway::focusCommand(*view), deadline_);
        return true;
    }
    // The seat's focus, asked afresh, is a view of the snapshot or none that
    // can be the target: the tree is not read again.
    std::optional<std::int32_t> frontmostPid() override {
        const auto reply = ipc_.request(SwayIpc::getSeats, {}, deadline_);
        const auto focus = reply ? sway::seatFocus(*reply) : std::nullopt;
        const sway::View* view = focus ? sway::viewWithId(tree(), *focus) : nullptr;
        if (!view) return std::nullopt;
        return snapshot_.pids().trustedPidOf(*view, deadline_);
    }

    void boundWaitsBy(Deadline limit) override { deadline_ = limit; }

    // Sleeps until `date`, or until sway has something to say: its reply to
    // the subscription, sent at the first wait (a change before it shows at
    // the poll that follows that reply), then each window event. The next
    // poll reads them.
    void waitUntil(MonotonicClock::time_point date) override {
        if (!subscribed_) subscribed_ = ipc_.post(SwayIpc::subscribe, R"(["window"])", deadline_);
        if (!subscribed_ || !ipc_.usable()) {
            sleepUntil(std::min(date, deadline_));
            return;
        }
        waitReadable(ipc_.fd(), std::min(date, deadline_));
    }

private:
    const sway::Tree& tree() {
        return snapshot_.get([this] { return fetchTree(); }, deadline_);
    }
    const XClientPids& xPids() {
        tree();
        return snapshot_.xPids();
    }
    std::optional<sway::Tree> fetchTree() {
        std::optional<sway::Tree> tree;
        ipc_.request(SwayIpc::getTree, {}, deadline_, [&tree](sway::JsonSource& json) {
            tree = sway::parseTree(json);
            return tree.has_value();
        });
        return tree;
    }

    SwayIpc ipc_;
    bool subscribed_ = false;
    Deadline deadline_;
    SnapshotWithXPids<sway::Tree> snapshot_;  // the tree, and the X server's pids for its XWayland views
};

}  // namespace

std::unique_ptr<DesktopSession> connectSwayDesktop(const WaylandCompositor& compositor, Deadline deadline) {
    for (const std::string& path : socketCandidates(compositor)) {
        auto ipc = SwayIpc::connect(path, deadline);
        if (!ipc || ipc->serverProcessId() != compositor.pid) continue;
        return std::make_unique<SwaySession>(std::move(*ipc), compositor.pid,
                                             MonotonicClock::now() + kConfirmationWait);
    }
    return nullptr;
}

}  // namespace platform
