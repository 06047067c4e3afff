// SPDX-License-Identifier: MIT
#pragma once
// The audio hardware interface over Core Audio's property calls.
#include "audio_hardware.h"

namespace platform {

class CoreAudioHardware final : public AudioHardware {
public:
    AudioStatus getPropertyDataSize(AudioObjectId object, const PropertyAddress& address, std::uint32_t qualifierSize,
                                    const void* qualifier, std::uint32_t& dataSize) override;
    AudioStatus getPropertyData(AudioObjectId object, const PropertyAddress& address, std::uint32_t qualifierSize,
                                const void* qualifier, std::uint32_t& dataSize, void* data) override;
    // The reference is a CFStringRef that the reader owns.
    std::string textOf(TextRef text) override;
    void release(TextRef text) override;
};

}  // namespace platform
