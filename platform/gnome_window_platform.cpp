// SPDX-License-Identifier: MIT
// focusback's platform on GNOME Shell: one snapshot of the extension's window
// list per run behind the window list and the applications; activation and
// the focused pid are asked anew. The extension sends no events, so the
// confirmation polls; every call waits only as long as the run allows.
#include "gnome_window_platform.h"

#include <cerrno>
#include <chrono>
#include <csignal>

#include "gnome_shell_extension.h"
#include "gnome_window_rules.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// The run sets its own limit before its first query; this is only in case it does not.
constexpr auto kDefaultWaitLimit = 800ms;

bool isAlive(std::int32_t pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

class GnomeDesktop {
public:
    GnomeDesktop(std::unique_ptr<GnomeShellExtension> extension, Deadline deadline)
        : extension_(std::move(extension)), deadline_(deadline) {}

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

    bool activate(std::uint64_t id) { return extension_->activate(id, deadline_); }
    std::optional<std::int32_t> focusedPid() { return extension_->focusedPid(deadline_); }
    void waitUntil(Deadline date) { extension_->waitUntil(date); }
    void boundWaitsBy(Deadline limit) { deadline_ = limit; }

private:
    std::unique_ptr<GnomeShellExtension> extension_;
    Deadline deadline_;
    bool asked_ = false;
    std::optional<std::vector<gnome::ShellWindow>> windows_;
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

class GnomeWindowList final : public WindowList {
public:
    explicit GnomeWindowList(std::shared_ptr<GnomeDesktop> desktop) : desktop_(std::move(desktop)) {}
    // The extension's list is of every window; the rules keep those on screen.
    std::unique_ptr<WindowCursor> copyWindowInfo(WindowListOptions, WindowNumber) override {
        const auto& windows = desktop_->snapshot();
        if (!windows) return nullptr;
        return std::make_unique<ListCursor>(gnome::onScreenWindows(*windows));
    }

private:
    std::shared_ptr<GnomeDesktop> desktop_;
};

class GnomeApplication final : public RunningApplication {
public:
    GnomeApplication(std::shared_ptr<GnomeDesktop> desktop, std::int32_t pid)
        : desktop_(std::move(desktop)), pid_(pid) {}

    std::optional<std::string> bundlePath() const override { return std::nullopt; }
    std::optional<std::string> localizedName() const override { return std::nullopt; }
    std::optional<std::string> bundleIdentifier() const override { return std::nullopt; }
    std::int64_t activationPolicy() const override {
        return std::int64_t(gnome::activationPolicyOf(pid_, desktop_->windows()));
    }
    std::int32_t processIdentifier() const override { return pid_; }

    // The shell decides; there are no options to pass.
    bool activateWithOptions(ActivationOptions, std::optional<WindowNumber> named) override {
        const auto window = gnome::activationTarget(pid_, named, desktop_->windows());
        return window && desktop_->activate(*window);
    }

private:
    std::shared_ptr<GnomeDesktop> desktop_;
    std::int32_t pid_;
};

class GnomeRunningApplications final : public RunningApplications {
public:
    explicit GnomeRunningApplications(std::shared_ptr<GnomeDesktop> desktop) : desktop_(std::move(desktop)) {}
    std::unique_ptr<RunningApplication> runningApplicationWithProcessIdentifier(std::int32_t pid) override {
        if (!isAlive(pid)) return nullptr;
        return std::make_unique<GnomeApplication>(desktop_, pid);
    }
    std::unique_ptr<RunningApplication> frontmostApplication() override {
        const auto pid = desktop_->focusedPid();
        return pid ? runningApplicationWithProcessIdentifier(*pid) : nullptr;
    }

private:
    std::shared_ptr<GnomeDesktop> desktop_;
};

class GnomeRunLoop final : public RunLoop {
public:
    explicit GnomeRunLoop(std::shared_ptr<GnomeDesktop> desktop) : desktop_(std::move(desktop)) {}
    MonotonicClock::time_point now() const override { return MonotonicClock::now(); }
    void runUntil(MonotonicClock::time_point date) override { desktop_->waitUntil(date); }
    void boundWaitsBy(MonotonicClock::time_point limit) override { desktop_->boundWaitsBy(limit); }

private:
    std::shared_ptr<GnomeDesktop> desktop_;
};

}  // namespace

std::optional<WindowPlatform> openGnomeWindowPlatform(const WaylandCompositor& compositor, Deadline deadline) {
    auto extension = GnomeShellExtension::connect(compositor.pid, deadline);
    if (!extension) return std::nullopt;
    auto desktop = std::make_shared<GnomeDesktop>(std::move(extension), MonotonicClock::now() + kDefaultWaitLimit);
    return WindowPlatform{
        // The shell's activation is the cooperative kind that macOS 14 introduced.
        std::make_unique<EquivalentVersionGate>(OperatingSystemVersion{14, 0, 0}),
        std::make_unique<GnomeWindowList>(desktop),
        std::make_unique<GnomeRunningApplications>(desktop),
        std::make_unique<GnomeRunLoop>(desktop),
    };
}

}  // namespace platform
