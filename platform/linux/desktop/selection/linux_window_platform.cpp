// SPDX-License-Identifier: MIT
// The one place that decides which desktop interface focusback talks to. It
// decides on the first query, so a run that ends at its command line asks
// no server anything.
//
// Under a Wayland compositor only the compositor's own interface sees every
// window, so it is used only when its server is the compositor itself (the
// pid behind the Wayland socket), and only the interface of the program that
// process runs is tried; otherwise nothing is activated. The X11
// backend is used only on a real X server, never on XWayland, which shows a
// Wayland session's X clients alone.
#include <array>
#include <chrono>
#include <cstdlib>

#include "desktop_choice.h"
#include "gnome_window_platform.h"
#include "kwin_window_platform.h"
#include "no_desktop_window_platform.h"
#include "procfs_process_cache.h"
#include "sway_window_platform.h"
#include "wayland_compositor.h"
#include "xcb_window_platform.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// The Wayland desktops' own interfaces, tried in this order unless
// XDG_CURRENT_DESKTOP names one of them first.
constexpr std::string_view kSwayDesktops[] = {"sway"};
constexpr std::string_view kKwinDesktops[] = {"KDE"};
constexpr std::string_view kGnomeDesktops[] = {"GNOME"};
struct WaylandBackend {
    desktop::Candidate candidate;
    WaylandDesktopConnect connect;
};
const std::array kWaylandBackends = {
    WaylandBackend{{"sway", kSwayDesktops}, openSwayWindowPlatform},
    WaylandBackend{{"kwin", kKwinDesktops}, openKwinWindowPlatform},
    WaylandBackend{{"gnome", kGnomeDesktops}, openGnomeWindowPlatform},
};

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

desktop::Environment readEnvironment() {
    return {environmentValue("WAYLAND_DISPLAY"), environmentValue("XDG_RUNTIME_DIR"), environmentValue("DISPLAY"),
            environmentValue("XDG_CURRENT_DESKTOP")};
}

// The compositor behind the socket, as the kernel knows it.
std::optional<WaylandCompositor> compositorAt(const std::string& path, Deadline deadline) {
    if (path.empty()) return std::nullopt;
    const UniqueFd socket = connectUnixSocket(path, deadline);
    if (!socket) return std::nullopt;
    const auto pid = peerProcessId(socket.get());
    if (!pid) return std::nullopt;
    return WaylandCompositor{*pid, path};
}

WindowPlatform selectWindowPlatform(Deadline deadline) {
    const desktop::Environment environment = readEnvironment();

    if (const auto socket = desktop::waylandSocket(environment)) {
        const auto compositor = compositorAt(socket->path, deadline);
        if (!compositor) return openNoDesktopWindowPlatform();
        std::array<desktop::Candidate, kWaylandBackends.size()> candidates;
        for (std::size_t i = 0; i < candidates.size(); ++i) candidates[i] = kWaylandBackends[i].candidate;
        const auto executable = processExecutable("", compositor->pid);
        for (const std::size_t i : desktop::backendsToTry(candidates, executable, environment.currentDesktop))
            if (auto platform = kWaylandBackends[i].connect(*compositor, deadline)) return std::move(*platform);
        return openNoDesktopWindowPlatform();
    }

    if (desktop::hasXDisplay(environment))
        if (auto platform = openXcbWindowPlatform(deadline)) return std::move(*platform);
    return openNoDesktopWindowPlatform();
}

// The platform chosen on first use; each interface below forwards to it.
// Finding it is bounded by the run's wait limit when the run has set one.
class Selection {
public:
    WindowPlatform& platform() {
        if (!chosen_) {
            chosen_ = selectWindowPlatform(limit_.value_or(MonotonicClock::now() + kConfirmationWait));
            if (limit_) chosen_->runLoop->boundWaitsBy(*limit_);
        }
        return *chosen_;
    }
    void boundWaitsBy(Deadline limit) {
        limit_ = limit;
        if (chosen_) chosen_->runLoop->boundWaitsBy(limit);
    }

private:
    std::optional<Deadline> limit_;
    std::optional<WindowPlatform> chosen_;
};

class SelectedVersionGate final : public VersionGate {
public:
    explicit SelectedVersionGate(std::shared_ptr<Selection> selection) : selection_(std::move(selection)) {}
    bool isAtLeast(const OperatingSystemVersion& version) const override {
        return selection_->platform().version->isAtLeast(version);
    }

private:
    std::shared_ptr<Selection> selection_;
};

class SelectedWindowList final : public WindowList {
public:
    explicit SelectedWindowList(std::shared_ptr<Selection> selection) : selection_(std::move(selection)) {}
    std::unique_ptr<WindowCursor> copyWindowInfo(WindowListOptions option, WindowNumber relativeToWindow) override {
        return selection_->platform().windows->copyWindowInfo(option, relativeToWindow);
    }

private:
    std::shared_ptr<Selection> selection_;
};

class SelectedRunningApplications final : public RunningApplications {
public:
    explicit SelectedRunningApplications(std::shared_ptr<Selection> selection) : selection_(std::move(selection)) {}
    std::unique_ptr<RunningApplication> runningApplicationWithProcessIdentifier(std::int32_t pid) override {
        return selection_->platform().applications->runningApplicationWithProcessIdentifier(pid);
    }
    std::unique_ptr<RunningApplication> frontmostApplication() override {
        return selection_->platform().applications->frontmostApplication();
    }

private:
    std::shared_ptr<Selection> selection_;
};

class SelectedRunLoop final : public RunLoop {
public:
    explicit SelectedRunLoop(std::shared_ptr<Selection> selection) : selection_(std::move(selection)) {}
    MonotonicClock::time_point now() const override { return MonotonicClock::now(); }
    void runUntil(MonotonicClock::time_point date) override { selection_->platform().runLoop->runUntil(date); }
    // Remembered, not a reason to choose yet: a run may still end before its first query.
    void boundWaitsBy(MonotonicClock::time_point limit) override { selection_->boundWaitsBy(limit); }

private:
    std::shared_ptr<Selection> selection_;
};

}  // namespace

WindowPlatform openWindowPlatform() {
    auto selection = std::make_shared<Selection>();
    return {
        std::make_unique<SelectedVersionGate>(selection),
        std::make_unique<SelectedWindowList>(selection),
        std::make_unique<SelectedRunningApplications>(selection),
        std::make_unique<SelectedRunLoop>(selection),
    };
}

}  // namespace platform
