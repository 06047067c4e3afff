// SPDX-License-Identifier: MIT
#pragma once
// Hands focus to the chosen application and waits, bounded, to see it arrive.
#include <chrono>
#include <cstdint>

#include "exit_status.h"
#include "owner_selection.h"
#include "run_loop.h"
#include "running_applications.h"
#include "version_gate.h"
#include "window_platform.h"

namespace focusback {

using platform::kConfirmationWait;

ExitStatus activateAndConfirm(FrontmostOwner& selection, std::int32_t givenPid, const platform::VersionGate& version,
                              platform::RunningApplications& applications, platform::RunLoop& runLoop);

}  // namespace focusback
