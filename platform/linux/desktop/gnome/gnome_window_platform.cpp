// SPDX-License-Identifier: MIT
// focusback's session on GNOME Shell: one snapshot of the extension's window
// list per run behind the window list and the applications; activation and
// the focused pid are asked anew. The extension sends no events, so the
// confirmation polls; every call waits only as long as the run allows.
#include "gnome_window_platform.h"

#include <chrono>

#include "gnome_shell_extension.h"
#include "gnome_window_rules.h"
#include "window_platform.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

class GnomeSession final : public DesktopSession {
public:
    GnomeSession(std::unique_ptr<GnomeShellExtension> extension, Deadline deadline)
        : extension_(std::move(extension)), deadline_(deadline) {}

    // The extension's list is of every window; the rules keep those on screen.
    std::unique_ptr<WindowCursor> openSnapshot() override {
        const auto& windows = snapshot();
        if (!windows) return nullptr;
        return std::make_unique<ListedWindowsCursor>(gnome::onScreenWindows(*windows));
    }
    ActivationPolicy activationPolicyOf(std::int32_t pid) override { return gnome::activationPolicyOf(pid, windows()); }
    // The shell decides.
    bool activate(std::int32_t pid, std::optional<WindowNumber> named) override {
        const auto window = gnome::activationTarget(pid, named, windows());
        return window && extension_->activate(*window, deadline_);
    }
    std::optional<std::int32_t> frontmostPid() override { return extension_->focusedPid(deadline_); }
    void waitUntil(Deadline date) override { extension_->waitUntil(date); }
    void boundWaitsBy(Deadline limit) override { deadline_ = limit; }

private:
    // The run's one snapshot, taken on first use. An extension that does not
    // answer in time leaves it unknown, so that nothing is chosen.
    const std::optional<std::vector<gnome::ShellWindow>>& snapshot() {
        if (!asked_) {
            asked_ = true;
            windows_ = extension_->listWindows(deadline_);
        }
        return windows_;
    }
    const std::vector<gnome::ShellWindow>& windows() {
        static const std::vector<gnome::ShellWindow> none;
        return snapshot() ? *snapshot() : none;
    }

    std::unique_ptr<GnomeShellExtension> extension_;
    Deadline deadline_;
    bool asked_ = false;
    std::optional<std::vector<gnome::ShellWindow>> windows_;
};

}  // namespace

std::unique_ptr<DesktopSession> connectGnomeDesktop(const WaylandCompositor& compositor, Deadline deadline) {
    auto extension = GnomeShellExtension::connect(compositor.pid, deadline);
    if (!extension) return nullptr;
    return std::make_unique<GnomeSession>(std::move(extension), MonotonicClock::now() + kConfirmationWait);
}

}  // namespace platform
