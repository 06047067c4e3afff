// SPDX-License-Identifier: MIT
#pragma once
// The AppKit and Foundation services both programs use, behind plain C++.
#include <memory>

#include "run_loop.h"
#include "running_applications.h"
#include "version_gate.h"

namespace platform {

std::unique_ptr<RunningApplications> makeAppKitRunningApplications();
std::unique_ptr<VersionGate> makeProcessInfoVersionGate();
std::unique_ptr<RunLoop> makeNSRunLoop();

}  // namespace platform
