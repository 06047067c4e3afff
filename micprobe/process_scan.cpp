// SPDX-License-Identifier: MIT
#include "process_scan.h"

namespace micprobe {

using namespace platform;

// Asks the audio layer which processes it knows and what it can tell about each one. Queries
// address a property in the global scope on the main element. A failed query becomes an ordinary
// empty answer, so callers see no status codes: no objects, not running, no pid or no bundle id.
PropertyAddress globalAddress(PropertySelector selector) {
    return {selector, kScopeGlobal, kElementMain};
}

namespace {

// Reads a fixed-size value into `value`, which keeps what it held when the
// read fails; the size reported back is never consulted.
template <typename Value>
AudioStatus readValue(AudioHardware& audio, AudioObjectId object, PropertySelector selector, Value& value) {
    const PropertyAddress address = globalAddress(selector);
    std::uint32_t size = sizeof(Value);
    return audio.getPropertyData(object, address, 0, nullptr, size, &value);
}

}  // namespace

std::vector<AudioObjectId> processObjects(AudioHardware& audio) {
    const PropertyAddress address = globalAddress(kProcessObjectListProperty);
    std::uint32_t size = 0;
    if (audio.getPropertyDataSize(kSystemObject, address, 0, nullptr, size) != kAudioNoError) return {};

    // Rounds down to whole ids: a reported size of 10 bytes gives 2 entries.
    const std::uint32_t count = size / sizeof(AudioObjectId);
    if (count == 0) return {};

    // Entries the query leaves unfilled stay 0 and are visited like any other.
    std::vector<AudioObjectId> objects(count, 0);
    // Computed from the count, not taken from the reported size, so that it matches the buffer
    // exactly.
    std::uint32_t offered = count * sizeof(AudioObjectId);
    if (audio.getPropertyData(kSystemObject, address, 0, nullptr, offered, objects.data()) != kAudioNoError) return {};
    return objects;
}

bool isRunningInput(AudioHardware& audio, AudioObjectId object) {
    // Starting from 0 means a query that succeeds without writing a value reads as not running.
    std::uint32_t running = 0;
    return readValue(audio, object, kProcessIsRunningInputProperty, running) == kAudioNoError && running != 0;
}

std::optional<std::int32_t> processPid(AudioHardware& audio, AudioObjectId object) {
    // Starts outside the accepted range, so a success that leaves the value untouched is rejected
    // below.
    std::int32_t pid = -1;
    if (readValue(audio, object, kProcessPidProperty, pid) != kAudioNoError || pid <= 0) return std::nullopt;
    return pid;
}

std::optional<std::string> processBundleId(AudioHardware& audio, AudioObjectId object) {
    TextRef text = nullptr;
    if (readValue(audio, object, kProcessBundleIdProperty, text) != kAudioNoError || text == nullptr)
        return std::nullopt;
    // The text must be converted before the reference is released; the string is a separate copy
    // that outlives it.
    std::string bundleId = audio.textOf(text);
    audio.release(text);
    // An empty id counts as absent, which lets describe ask the running application instead.
    if (bundleId.empty()) return std::nullopt;
    return bundleId;
}

}  // namespace micprobe
