// SPDX-License-Identifier: MIT
#pragma once
// The typed values of the sound server's native protocol ("tagstructs"): each
// value is a one-byte tag and its big-endian body. The reader checks every
// length against what remains before it looks at a byte, so a reply that
// claims more than it holds fails instead of being read past its end.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pulse_capture_model.h"

namespace platform::pulse::protocol {

namespace tag {
constexpr std::uint8_t kString = 't';
constexpr std::uint8_t kNullString = 'N';
constexpr std::uint8_t kU32 = 'L';
constexpr std::uint8_t kU8 = 'B';
constexpr std::uint8_t kU64 = 'R';
constexpr std::uint8_t kS64 = 'r';
constexpr std::uint8_t kSampleSpec = 'a';
constexpr std::uint8_t kArbitrary = 'x';
constexpr std::uint8_t kTrue = '1';
constexpr std::uint8_t kFalse = '0';
constexpr std::uint8_t kTimeval = 'T';
constexpr std::uint8_t kUsec = 'U';
constexpr std::uint8_t kChannelMap = 'm';
constexpr std::uint8_t kCVolume = 'v';
constexpr std::uint8_t kPropertyList = 'P';
constexpr std::uint8_t kVolume = 'V';
constexpr std::uint8_t kFormatInfo = 'f';
}  // namespace tag

// Both servers refuse a property value above this; so do we.
constexpr std::size_t kLargestValue = 64 * 1024;
// Channels in a sample spec, channel map or volume, as both servers limit them.
constexpr std::uint8_t kMostChannels = 32;

// Reads values in order from one tagstruct; every getter fails (and leaves
// the reader failed for good) on a wrong tag or a body past the end.
class TagReader {
public:
    explicit TagReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool atEnd() const { return ok_ && at_ == bytes_.size(); }
    bool ok() const { return ok_; }

    std::optional<std::uint32_t> u32();
    std::optional<std::uint8_t> u8();
    std::optional<bool> boolean();
    // A string, or nullopt-in-optional for the null string: the outer
    // optional is empty on failure.
    std::optional<std::optional<std::string_view>> string();
    std::optional<std::string_view> arbitrary();

    // Values whose body no rule reads: only checked and passed over.
    bool skipUsec() { return skipFixed(tag::kUsec, 8); }
    bool skipVolume() { return skipFixed(tag::kVolume, 4); }
    bool skipSampleSpec() { return skipFixed(tag::kSampleSpec, 6); }
    bool skipChannelMap() { return skipCounted(tag::kChannelMap, 1); }
    bool skipCVolume() { return skipCounted(tag::kCVolume, 4); }
    bool skipString() { return string().has_value(); }
    bool skipFormatInfo();

    // A property list. Into `into` go the entries whose value is a string
    // (ends with its only NUL, well-formed UTF-8), as the client library
    // gives them, and only the keys in `keys` when it is given; a later
    // entry of a key replaces an earlier one. Without `into` it is only checked.
    bool propertyList(Properties* into, std::span<const char* const> keys = {});

private:
    bool fail() {
        ok_ = false;
        return false;
    }
    bool take(std::size_t size, const std::uint8_t*& body);
    bool expect(std::uint8_t tag);
    bool skipFixed(std::uint8_t tag, std::size_t size);
    bool skipCounted(std::uint8_t tag, std::size_t itemSize);

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// Appends values to a tagstruct, for our requests (and the tests' replies).
class TagWriter {
public:
    TagWriter& u32(std::uint32_t value);
    TagWriter& u8(std::uint8_t value);
    TagWriter& boolean(bool value);
    TagWriter& string(std::optional<std::string_view> value);
    TagWriter& arbitrary(std::string_view bytes);
    TagWriter& usec(std::uint64_t value);
    TagWriter& volume(std::uint32_t value);
    TagWriter& sampleSpec(std::uint8_t format, std::uint8_t channels, std::uint32_t rate);
    TagWriter& channelMap(std::span<const std::uint8_t> positions);
    TagWriter& cvolume(std::span<const std::uint32_t> volumes);
    // String values, each sent with its NUL, as the client library sends them.
    TagWriter& propertyList(const Properties& properties);
    TagWriter& formatInfo(std::uint8_t encoding, const Properties& properties);
    // Anything, for the tests' malformed replies.
    TagWriter& raw(std::string_view bytes);

    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

}  // namespace platform::pulse::protocol
