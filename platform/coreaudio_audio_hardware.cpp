#include "coreaudio_audio_hardware.h"

#include <CoreAudio/CoreAudio.h>

#include "corefoundation_text.h"

namespace platform {
namespace {

// The process-object selectors come from our own header, so that building
// does not need the macOS 14.2 SDK that first declares them.
::AudioObjectPropertyAddress toCoreAudio(const AudioObjectPropertyAddress& address) {
    return {address.selector, address.scope, address.element};
}

}  // namespace

OSStatus CoreAudioHardware::getPropertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                                std::uint32_t qualifierSize, const void* qualifier,
                                                std::uint32_t& dataSize) {
    const ::AudioObjectPropertyAddress coreAddress = toCoreAudio(address);
    UInt32 size = dataSize;
    const ::OSStatus status = ::AudioObjectGetPropertyDataSize(object, &coreAddress, qualifierSize, qualifier, &size);
    dataSize = size;
    return status;
}

OSStatus CoreAudioHardware::getPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                            std::uint32_t qualifierSize, const void* qualifier, std::uint32_t& dataSize,
                                            void* data) {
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
