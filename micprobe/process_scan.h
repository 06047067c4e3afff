// SPDX-License-Identifier: MIT
#pragma once
// The scan of the audio hardware layer for processes running input.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio_hardware.h"

namespace micprobe {

platform::PropertyAddress globalAddress(platform::PropertySelector selector);

std::vector<platform::AudioObjectId> processObjects(platform::AudioHardware& audio);
bool isRunningInput(platform::AudioHardware& audio, platform::AudioObjectId object);
std::optional<std::int32_t> processPid(platform::AudioHardware& audio, platform::AudioObjectId object);
std::optional<std::string> processBundleId(platform::AudioHardware& audio, platform::AudioObjectId object);

}  // namespace micprobe
