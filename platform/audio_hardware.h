// SPDX-License-Identifier: MIT
#pragma once
// The audio hardware layer, in the shape of Core Audio's property API: objects
// are numbered, properties are addressed by selector/scope/element, and every
// query returns a status where 0 means success.
#include <cstdint>
#include <string>

namespace platform {

using AudioObjectId = std::uint32_t;
using PropertySelector = std::uint32_t;
using AudioStatus = std::int32_t;

// An opaque, owned reference to a text value, handed over by a data query.
// The reader converts it with textOf() and then gives it back with release().
using TextRef = const void*;

struct PropertyAddress {
    PropertySelector selector;
    std::uint32_t scope;
    std::uint32_t element;
};

constexpr std::uint32_t fourCharCode(const char (&code)[5]) {
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

constexpr AudioStatus kAudioNoError = 0;
constexpr AudioObjectId kSystemObject = 1;
constexpr std::uint32_t kScopeGlobal = fourCharCode("glob");
constexpr std::uint32_t kElementMain = 0;

constexpr PropertySelector kProcessObjectListProperty = fourCharCode("prs#");
constexpr PropertySelector kProcessIsRunningInputProperty = fourCharCode("piri");
constexpr PropertySelector kProcessPidProperty = fourCharCode("ppid");
constexpr PropertySelector kProcessBundleIdProperty = fourCharCode("pbid");

class AudioHardware {
public:
    virtual ~AudioHardware() = default;

    // On success, dataSize holds the byte size of the property's current value.
    virtual AudioStatus getPropertyDataSize(AudioObjectId object, const PropertyAddress& address,
                                            std::uint32_t qualifierSize, const void* qualifier,
                                            std::uint32_t& dataSize) = 0;

    // On entry dataSize is what `data` offers; on success `data` holds the value.
    virtual AudioStatus getPropertyData(AudioObjectId object, const PropertyAddress& address,
                                        std::uint32_t qualifierSize, const void* qualifier, std::uint32_t& dataSize,
                                        void* data) = 0;

    // Converts a non-null text reference to UTF-8 text, which is always well-formed.
    virtual std::string textOf(TextRef text) = 0;
    virtual void release(TextRef text) = 0;
};

}  // namespace platform
