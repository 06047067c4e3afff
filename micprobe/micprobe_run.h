// SPDX-License-Identifier: MIT
#pragma once
// The whole micprobe run: scan, describe, report.
#include <string>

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

// The scan, describe and report of one run: the whole of its standard output.
std::string runReport(const Platform& platform);

}  // namespace micprobe
