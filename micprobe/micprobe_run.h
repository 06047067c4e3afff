// SPDX-License-Identifier: MIT
#pragma once
// The whole micprobe run: scan, describe, report.
#include <ostream>

#include "audio_hardware.h"
#include "process_path.h"
#include "running_applications.h"
#include "version_gate.h"

namespace micprobe {

struct Platform {
    const platform::VersionGate& version;
    platform::AudioHardware& audio;
    platform::ProcessPath& paths;
    platform::RunningApplications& applications;
};

// Returns the exit status, which is always 0.
int run(const Platform& platform, std::ostream& out);

}  // namespace micprobe
