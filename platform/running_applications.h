// SPDX-License-Identifier: MIT
#pragma once
// The desktop's registry of running applications: lookup by pid, the facts
// both programs read from an application, and the front-most application.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

enum class ActivationPolicy : std::int64_t { regular = 0, accessory = 1, prohibited = 2 };

using ActivationOptions = std::uint64_t;
constexpr ActivationOptions kActivationWithoutOptions = 0;
constexpr ActivationOptions kActivationIgnoringOthers = 2;

// The window server's number for one window (an X11 window id, a compositor's
// window id), as a window list delivers it.
using WindowNumber = std::uint64_t;

// A handle on one running application, held only while it is used.
class RunningApplication {
public:
    virtual ~RunningApplication() = default;
    virtual std::optional<std::string> bundlePath() const = 0;  // path of the bundle URL
    virtual std::optional<std::string> localizedName() const = 0;
    virtual std::optional<std::string> bundleIdentifier() const = 0;
    virtual std::int64_t activationPolicy() const = 0;
    virtual std::int32_t processIdentifier() const = 0;
    // Asks for the application to come to the front; the outcome shows only
    // through a later frontmostApplication(). `window` is the window that made
    // the application the choice, when known: platforms that activate windows
    // rather than applications focus that one; the others ignore it.
    virtual bool activateWithOptions(ActivationOptions options, std::optional<WindowNumber> window) = 0;
};

class RunningApplications {
public:
    virtual ~RunningApplications() = default;
    // A fresh lookup on every call; null when no running application has the pid.
    virtual std::unique_ptr<RunningApplication> runningApplicationWithProcessIdentifier(std::int32_t pid) = 0;
    virtual std::unique_ptr<RunningApplication> frontmostApplication() = 0;
};

}  // namespace platform
