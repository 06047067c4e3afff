#include "process_scan.h"

namespace micprobe {

using namespace platform;

AudioObjectPropertyAddress globalAddress(AudioObjectPropertySelector selector) {
    return {selector, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
}

namespace {

// Reads a fixed-size value that starts out as `initial`; the size reported
// back is never consulted.
template <typename Value>
OSStatus readValue(AudioHardware& audio, AudioObjectID object, AudioObjectPropertySelector selector, Value& value) {
    const AudioObjectPropertyAddress address = globalAddress(selector);
    std::uint32_t size = sizeof(Value);
    return audio.getPropertyData(object, address, 0, nullptr, size, &value);
}

}  // namespace

std::vector<AudioObjectID> processObjects(AudioHardware& audio) {
    const AudioObjectPropertyAddress address = globalAddress(kAudioHardwarePropertyProcessObjectList);
    std::uint32_t size = 0;
    if (audio.getPropertyDataSize(kAudioObjectSystemObject, address, 0, nullptr, size) != kAudioHardwareNoError)
        return {};

    const std::uint32_t count = size / sizeof(AudioObjectID);
    if (count == 0) return {};

    // Entries the query leaves unfilled stay 0 and are visited like any other.
    std::vector<AudioObjectID> objects(count, 0);
    std::uint32_t offered = count * sizeof(AudioObjectID);
    if (audio.getPropertyData(kAudioObjectSystemObject, address, 0, nullptr, offered, objects.data()) !=
        kAudioHardwareNoError)
        return {};
    return objects;
}

bool isRunningInput(AudioHardware& audio, AudioObjectID object) {
    std::uint32_t running = 0;
    return readValue(audio, object, kAudioProcessPropertyIsRunningInput, running) == kAudioHardwareNoError &&
           running != 0;
}

std::optional<std::int32_t> processPid(AudioHardware& audio, AudioObjectID object) {
    std::int32_t pid = -1;
    if (readValue(audio, object, kAudioProcessPropertyPID, pid) != kAudioHardwareNoError || pid <= 0)
        return std::nullopt;
    return pid;
}

std::optional<std::string> processBundleId(AudioHardware& audio, AudioObjectID object) {
    TextRef text = nullptr;
    if (readValue(audio, object, kAudioProcessPropertyBundleID, text) != kAudioHardwareNoError || text == nullptr)
        return std::nullopt;
    std::string bundleId = audio.textOf(text);
    audio.release(text);
    if (bundleId.empty()) return std::nullopt;
    return bundleId;
}

}  // namespace micprobe
