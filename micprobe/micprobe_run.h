// SPDX-License-Identifier: MIT
#pragma once
// The whole micprobe run: scan, describe, report.
#include <ostream>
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

// Writes runReport() to `out`; returns the exit status, which is always 0.
int run(const Platform& platform, std::ostream& out);

}  // namespace micprobe
