// SPDX-License-Identifier: MIT
#include "coreaudio_audio_hardware.h"

#include <CoreAudio/CoreAudio.h>

#include "corefoundation_text.h"

namespace platform {
namespace {

static_assert(kAudioNoError == ::kAudioHardwareNoError);
static_assert(kSystemObject == ::kAudioObjectSystemObject);
static_assert(kScopeGlobal == ::kAudioObjectPropertyScopeGlobal);
static_assert(kElementMain == ::kAudioObjectPropertyElementMain);

// The selectors arrive as the numbers Core Audio documents, so that building
// needs no SDK that declares the macOS 14.2 process properties; the core asks
// for them only on 14.2 and later.
::AudioObjectPropertyAddress toCoreAudio(const PropertyAddress& address) {
    return {address.selector, address.scope, address.element};
}

}  // namespace

AudioStatus CoreAudioHardware::getPropertyDataSize(AudioObjectId object, const PropertyAddress& address,
                                                   std::uint32_t qualifierSize, const void* qualifier,
                                                   std::uint32_t& dataSize) {
    const ::AudioObjectPropertyAddress coreAddress = toCoreAudio(address);
    UInt32 size = dataSize;
    const ::OSStatus status = ::AudioObjectGetPropertyDataSize(object, &coreAddress, qualifierSize, qualifier, &size);
    dataSize = size;
    return status;
}

AudioStatus CoreAudioHardware::getPropertyData(AudioObjectId object, const PropertyAddress& address,
                                               std::uint32_t qualifierSize, const void* qualifier,
                                               std::uint32_t& dataSize, void* data) {
    const ::AudioObjectPropertyAddress coreAddress = toCoreAudio(address);
    UInt32 size = dataSize;
    const ::OSStatus status = ::AudioObjectGetPropertyData(object, &coreAddress, qualifierSize, qualifier, &size, data);
    dataSize = size;
    return status;
}

std::string CoreAudioHardware::textOf(TextRef text) {
    return utf8Text(static_cast<CFStringRef>(text));
}

void CoreAudioHardware::release(TextRef text) {
    CFRelease(static_cast<CFTypeRef>(text));
}

}  // namespace platform
