// SPDX-License-Identifier: MIT
#include "focusback_run.h"

#include "activation.h"
#include "owner_selection.h"
#include "pid_text.h"
#include "window_snapshot.h"

namespace focusback {
namespace {
constexpr platform::WindowListOptions kOnScreenWithoutDesktop =
    platform::kListOnScreenOnly | platform::kListExcludingDesktop;
}  // namespace

int run(std::span<const std::string_view> arguments, const Platform& platform) {
    if (arguments.size() != 2) return kUsage;
    const auto givenPid = parsePidText(arguments[1]);
    if (!givenPid) return kUsage;

    // The selection's platform queries get as long as the confirmation wait:
    // a window server that stops answering ends the run as a refusal would.
    platform.runLoop.boundWaitsBy(platform.runLoop.now() + kConfirmationWait);
    const auto windows = platform.windows.copyWindowInfo(kOnScreenWithoutDesktop, platform::kNoRelativeWindow);
    if (!windows) return kNothingActivated;
    auto frontmost = frontmostOwner(*windows, platform.applications);
    if (!frontmost.application) return kNothingActivated;

    return activateAndConfirm(frontmost, *givenPid, platform.version, platform.applications, platform.runLoop);
}

}  // namespace focusback
