#include "process_object_table.h"

#include <cstring>
#include <string>

#include "utf8_text.h"

namespace platform {
namespace {

bool isGlobal(const AudioObjectPropertyAddress& address) {
    return address.scope == kAudioObjectPropertyScopeGlobal && address.element == kAudioObjectPropertyElementMain;
}

template <typename Value>
OSStatus copyOut(const Value& value, std::uint32_t& dataSize, void* data) {
    if (data == nullptr || dataSize < sizeof(Value)) return kAudioHardwareBadPropertySizeError;
    std::memcpy(data, &value, sizeof(Value));
    dataSize = sizeof(Value);
    return kAudioHardwareNoError;
}

std::uint32_t sizeOf(AudioObjectPropertySelector selector) {
    switch (selector) {
        case kAudioProcessPropertyIsRunningInput:
            return sizeof(std::uint32_t);
        case kAudioProcessPropertyPID:
            return sizeof(std::int32_t);
        case kAudioProcessPropertyBundleID:
            return sizeof(TextRef);
        default:
            return 0;
    }
}

}  // namespace

const std::vector<pulse::CaptureProcess>& ProcessObjectTable::processes() {
    if (!processes_) processes_ = loader_();
    return *processes_;
}

const pulse::CaptureProcess* ProcessObjectTable::processFor(AudioObjectID object) {
    // Process objects exist only once the list has been taken.
    if (!processes_ || object < kFirstProcessObject || object - kFirstProcessObject >= processes_->size())
        return nullptr;
    return &(*processes_)[object - kFirstProcessObject];
}

OSStatus ProcessObjectTable::getPropertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                                 std::uint32_t, const void*, std::uint32_t& dataSize) {
    if (!isGlobal(address)) return kAudioHardwareUnknownPropertyError;
    if (object == kAudioObjectSystemObject) {
        if (address.selector != kAudioHardwarePropertyProcessObjectList) return kAudioHardwareUnknownPropertyError;
        dataSize = std::uint32_t(processes().size() * sizeof(AudioObjectID));
        return kAudioHardwareNoError;
    }
    if (!processFor(object)) return kAudioHardwareBadObjectError;
    const std::uint32_t size = sizeOf(address.selector);
    if (size == 0) return kAudioHardwareUnknownPropertyError;
    dataSize = size;
    return kAudioHardwareNoError;
}

OSStatus ProcessObjectTable::getPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                             std::uint32_t, const void*, std::uint32_t& dataSize, void* data) {
    if (!isGlobal(address)) return kAudioHardwareUnknownPropertyError;
    if (object == kAudioObjectSystemObject) {
        if (address.selector != kAudioHardwarePropertyProcessObjectList) return kAudioHardwareUnknownPropertyError;
        const auto& list = processes();
        const std::uint32_t needed = std::uint32_t(list.size() * sizeof(AudioObjectID));
        if (data == nullptr || dataSize < needed) return kAudioHardwareBadPropertySizeError;
        auto* objects = static_cast<AudioObjectID*>(data);
        for (std::size_t i = 0; i < list.size(); ++i) objects[i] = kFirstProcessObject + AudioObjectID(i);
        dataSize = needed;
        return kAudioHardwareNoError;
    }

    const pulse::CaptureProcess* process = processFor(object);
    if (!process) return kAudioHardwareBadObjectError;
    switch (address.selector) {
        case kAudioProcessPropertyIsRunningInput:
            return copyOut(std::uint32_t(process->runningInput ? 1 : 0), dataSize, data);
        case kAudioProcessPropertyPID:
            if (!process->pid) return kAudioHardwareUnspecifiedError;
            return copyOut(*process->pid, dataSize, data);
        case kAudioProcessPropertyBundleID: {
            if (data == nullptr || dataSize < sizeof(TextRef)) return kAudioHardwareBadPropertySizeError;
            const TextRef text = process->appId ? new std::string(*process->appId) : nullptr;
            return copyOut(text, dataSize, data);
        }
        default:
            return kAudioHardwareUnknownPropertyError;
    }
}

std::string ProcessObjectTable::textOf(TextRef text) {
    return repairUtf8(*static_cast<const std::string*>(text));
}

void ProcessObjectTable::release(TextRef text) {
    delete static_cast<const std::string*>(text);
}

}  // namespace platform
