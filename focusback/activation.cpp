// SPDX-License-Identifier: MIT
#include "activation.h"

#include <chrono>

namespace focusback {
namespace {

using namespace std::chrono_literals;

constexpr auto kRunLoopSlice = 10ms;

bool isFrontmost(platform::RunningApplications& applications, const platform::RunningApplication& chosen) {
    const auto front = applications.frontmostApplication();
    const auto frontPid = front ? std::optional(front->processIdentifier()) : std::nullopt;
    return frontPid && *frontPid == chosen.processIdentifier();
}

}  // namespace

ExitStatus activateAndConfirm(FrontmostOwner& selection, std::int32_t givenPid, const platform::VersionGate& version,
                              platform::RunningApplications& applications, platform::RunLoop& runLoop) {
    platform::RunningApplication& chosen = *selection.application;
    if (chosen.processIdentifier() == givenPid) return kOwnWindowInFront;

    const platform::ActivationOptions options = version.isAtLeast(platform::kCooperativeActivationSince)
                                                    ? platform::kActivationWithoutOptions
                                                    : platform::kActivationIgnoringOthers;
    chosen.activateWithOptions(options, selection.window);

    // Monotonic, so that a clock set back during the wait cannot stretch it.
    // The platform's own waits end by it too; a slice ends early on an event
    // that can change the answer, so the poll follows the switch at once.
    const auto deadline = runLoop.now() + kConfirmationWait;
    runLoop.boundWaitsBy(deadline);
    while (runLoop.now() < deadline) {
        if (isFrontmost(applications, chosen)) return kActivated;
        runLoop.runUntil(runLoop.now() + kRunLoopSlice);
    }
    return kNothingActivated;
}

}  // namespace focusback
