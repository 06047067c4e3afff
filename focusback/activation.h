#pragma once
// Hands focus to the chosen application and waits, bounded, to see it arrive.
#include <cstdint>

#include "exit_status.h"
#include "run_loop.h"
#include "running_applications.h"
#include "version_gate.h"

namespace focusback {

ExitStatus activateAndConfirm(platform::RunningApplication& chosen, std::int32_t givenPid,
                              const platform::VersionGate& version, platform::RunningApplications& applications,
                              platform::RunLoop& runLoop);

}  // namespace focusback
