// SPDX-License-Identifier: MIT
#include "desktop_window_platform.h"

#include <cerrno>
#include <csignal>

namespace platform {
namespace {

bool isAlive(std::int32_t pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// The run's one session, connected on first use.
class FirstUseSession {
public:
    explicit FirstUseSession(DesktopConnect connect) : connect_(std::move(connect)) {}
    DesktopSession& get() {
        if (!session_) {
            session_ = connect_(limit_.value_or(MonotonicClock::now() + kConfirmationWait));
            if (limit_) session_->boundWaitsBy(*limit_);
        }
        return *session_;
    }
    // Remembered, not a reason to connect: a run may still end before its first query.
    void boundWaitsBy(Deadline limit) {
        limit_ = limit;
        if (session_) session_->boundWaitsBy(limit);
    }

private:
    DesktopConnect connect_;
    std::optional<Deadline> limit_;
    std::unique_ptr<DesktopSession> session_;
};

class DesktopWindowList final : public WindowList {
public:
    explicit DesktopWindowList(std::shared_ptr<FirstUseSession> session) : session_(std::move(session)) {}
    // A desktop's list is always of on-screen windows without its own elements.
    std::unique_ptr<WindowCursor> copyWindowInfo(WindowListOptions, WindowNumber) override {
        return session_->get().openSnapshot();
    }

private:
    std::shared_ptr<FirstUseSession> session_;
};

class DesktopApplication final : public RunningApplication {
public:
    DesktopApplication(std::shared_ptr<FirstUseSession> session, std::int32_t pid)
        : session_(std::move(session)), pid_(pid) {}

    // Linux clients have no bundles, and names come with the application registry.
    std::optional<std::string> bundlePath() const override { return std::nullopt; }
    std::optional<std::string> localizedName() const override { return std::nullopt; }
    std::optional<std::string> bundleIdentifier() const override { return std::nullopt; }
    std::int64_t activationPolicy() const override { return std::int64_t(session_->get().activationPolicyOf(pid_)); }
    std::int32_t processIdentifier() const override { return pid_; }
    // The desktop decides how to activate; there are no options to pass.
    bool activateWithOptions(ActivationOptions, std::optional<WindowNumber> window) override {
        return session_->get().activate(pid_, window);
    }

private:
    std::shared_ptr<FirstUseSession> session_;
    std::int32_t pid_;
};

// A process with a pid is running while it lives; its kind and its windows
// come from the desktop.
class DesktopRunningApplications final : public RunningApplications {
public:
    explicit DesktopRunningApplications(std::shared_ptr<FirstUseSession> session) : session_(std::move(session)) {}
    std::unique_ptr<RunningApplication> runningApplicationWithProcessIdentifier(std::int32_t pid) override {
        if (!isAlive(pid)) return nullptr;
        return std::make_unique<DesktopApplication>(session_, pid);
    }
    std::unique_ptr<RunningApplication> frontmostApplication() override {
        const auto pid = session_->get().frontmostPid();
        return pid ? runningApplicationWithProcessIdentifier(*pid) : nullptr;
    }

private:
    std::shared_ptr<FirstUseSession> session_;
};

class DesktopRunLoop final : public RunLoop {
public:
    explicit DesktopRunLoop(std::shared_ptr<FirstUseSession> session) : session_(std::move(session)) {}
    MonotonicClock::time_point now() const override { return MonotonicClock::now(); }
    void runUntil(MonotonicClock::time_point date) override { session_->get().waitUntil(date); }
    void boundWaitsBy(MonotonicClock::time_point limit) override { session_->boundWaitsBy(limit); }

private:
    std::shared_ptr<FirstUseSession> session_;
};

}  // namespace

WindowPlatform desktopWindowPlatform(DesktopConnect connect) {
    auto session = std::make_shared<FirstUseSession>(std::move(connect));
    return {
        std::make_unique<EquivalentVersionGate>(kCooperativeActivationSince),
        std::make_unique<DesktopWindowList>(session),
        std::make_unique<DesktopRunningApplications>(session),
        std::make_unique<DesktopRunLoop>(std::move(session)),
    };
}

}  // namespace platform
