// SPDX-License-Identifier: MIT
// micprobe's platform on macOS: Core Audio, libproc and AppKit.
#include "appkit_services.h"
#include "audio_platform.h"
#include "coreaudio_audio_hardware.h"
#include "libproc_process_path.h"

namespace platform {

AudioPlatform openAudioPlatform() {
    return {makeProcessInfoVersionGate(), std::make_unique<CoreAudioHardware>(), std::make_unique<LibprocProcessPath>(),
            makeAppKitRunningApplications()};
}

}  // namespace platform
