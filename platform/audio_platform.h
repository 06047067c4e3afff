// SPDX-License-Identifier: MIT
#pragma once
// Everything micprobe asks of the platform, opened once by whichever backend
// the build selected.
#include <memory>

#include "audio_hardware.h"
#include "process_path.h"
#include "running_applications.h"
#include "version_gate.h"

namespace platform {

// The first system whose audio layer lists processes (macOS 14.2); a backend
// that lists them otherwise reports this version.
inline constexpr OperatingSystemVersion kProcessObjectsSince{14, 2, 0};

struct AudioPlatform {
    std::unique_ptr<VersionGate> version;
    std::unique_ptr<AudioHardware> audio;
    std::unique_ptr<ProcessPath> paths;
    std::unique_ptr<RunningApplications> applications;
};

// Cheap and silent: backends defer any connection until the first query.
AudioPlatform openAudioPlatform();

}  // namespace platform
