// SPDX-License-Identifier: MIT
#include "pulse_protocol_tagstruct.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pulse_protocol_big_endian.h"
#include "utf8_text.h"

namespace platform::pulse::protocol {
namespace {

// As the servers accept a key: printable ASCII, not empty.
bool isValidKey(std::string_view key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// A value the client library would give as a string.
std::optional<std::string_view> stringValue(std::string_view value) {
    if (value.empty() || value.back() != '\0') return std::nullopt;
    value.remove_suffix(1);
    if (value.find('\0') != std::string_view::npos || !isWellFormedUtf8(value)) return std::nullopt;
    return value;
}

}  // namespace

bool TagReader::take(std::size_t size, const std::uint8_t*& body) {
    if (!ok_ || size > bytes_.size() - at_) return fail();
    body = bytes_.data() + at_;
    at_ += size;
    return true;
}

bool TagReader::expect(std::uint8_t tag) {
    const std::uint8_t* found = nullptr;
    if (!take(1, found)) return false;
    return *found == tag || fail();
}

bool TagReader::skipFixed(std::uint8_t tag, std::size_t size) {
    const std::uint8_t* body = nullptr;
    return expect(tag) && take(size, body);
}

bool TagReader::skipCounted(std::uint8_t tag, std::size_t itemSize) {
    const std::uint8_t* count = nullptr;
    const std::uint8_t* body = nullptr;
    if (!expect(tag) || !take(1, count)) return false;
    if (*count > kMostChannels) return fail();
    return take(*count * itemSize, body);
}

std::optional<std::uint32_t> TagReader::u32() {
    const std::uint8_t* body = nullptr;
    if (!expect(tag::kU32) || !take(4, body)) return std::nullopt;
    return readBig32(body);
}

std::optional<std::uint8_t> TagReader::u8() {
    const std::uint8_t* body = nullptr;
    if (!expect(tag::kU8) || !take(1, body)) return std::nullopt;
    return *body;
}

std::optional<bool> TagReader::boolean() {
    const std::uint8_t* found = nullptr;
    if (!take(1, found)) return std::nullopt;
    if (*found == tag::kTrue) return true;
    if (*found == tag::kFalse) return false;
    fail();
    return std::nullopt;
}

std::optional<std::optional<std::string_view>> TagReader::string() {
    const std::uint8_t* found = nullptr;
    if (!take(1, found)) return std::nullopt;
    if (*found == tag::kNullString) return std::optional<std::string_view>();
    if (*found != tag::kString) {
        fail();
        return std::nullopt;
    }
    const auto* begin = bytes_.data() + at_;
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(begin, 0, bytes_.size() - at_));
    if (!end) {
        fail();
        return std::nullopt;
    }
    at_ += std::size_t(end - begin) + 1;
    return std::optional<std::string_view>(std::string_view(reinterpret_cast<const char*>(begin), end - begin));
}

std::optional<std::string_view> TagReader::arbitrary() {
    const std::uint8_t* body = nullptr;
    if (!expect(tag::kArbitrary) || !take(4, body)) return std::nullopt;
    const std::uint32_t size = readBig32(body);
    if (!take(size, body)) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(body), size);
}

bool TagReader::propertyList(Properties* into, std::span<const char* const> keys) {
    if (!expect(tag::kPropertyList)) return false;
    // The keys measured once, not at each of the list's properties.
    constexpr std::size_t kMostKeys = 16;
    std::array<std::string_view, kMostKeys> wanted;
    const bool measured = keys.size() <= kMostKeys;
    if (measured) std::copy(keys.begin(), keys.end(), wanted.begin());
    const auto isWanted = [&](std::string_view key) {
        if (keys.empty()) return true;
        if (measured)
            return std::find(wanted.begin(), wanted.begin() + keys.size(), key) != wanted.begin() + keys.size();
        return std::any_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; });
    };
    for (;;) {
        const auto key = string();
        if (!key) return false;
        if (!*key) return true;  // the list's end
        if (!isValidKey(**key)) return fail();
        const auto length = u32();
        if (!length || *length > kLargestValue) return fail();
        const auto value = arbitrary();
        if (!value || value->size() != *length) return fail();
        if (!into || !isWanted(**key)) continue;
        if (const auto text = stringValue(*value)) into->insert_or_assign(std::string(**key), std::string(*text));
    }
}

bool TagReader::skipFormatInfo() {
    return expect(tag::kFormatInfo) && u8() && propertyList(nullptr);
}

TagWriter& TagWriter::u32(std::uint32_t value) {
    bytes_.push_back(char(tag::kU32));
    appendBig32(bytes_, value);
    return *this;
}

TagWriter& TagWriter::u8(std::uint8_t value) {
    bytes_.push_back(char(tag::kU8));
    bytes_.push_back(char(value));
    return *this;
}

TagWriter& TagWriter::boolean(bool value) {
    bytes_.push_back(char(value ? tag::kTrue : tag::kFalse));
    return *this;
}

TagWriter& TagWriter::string(std::optional<std::string_view> value) {
    if (!value) {
        bytes_.push_back(char(tag::kNullString));
        return *this;
    }
    bytes_.push_back(char(tag::kString));
    bytes_.append(*value);
    bytes_.push_back('\0');
    return *this;
}

TagWriter& TagWriter::arbitrary(std::string_view bytes) {
    bytes_.push_back(char(tag::kArbitrary));
    appendBig32(bytes_, std::uint32_t(bytes.size()));
    bytes_.append(bytes);
    return *this;
}

TagWriter& TagWriter::usec(std::uint64_t value) {
    bytes_.push_back(char(tag::kUsec));
    appendBig32(bytes_, std::uint32_t(value >> 32));
    appendBig32(bytes_, std::uint32_t(value));
    return *this;
}

TagWriter& TagWriter::volume(std::uint32_t value) {
    bytes_.push_back(char(tag::kVolume));
    appendBig32(bytes_, value);
    return *this;
}

TagWriter& TagWriter::sampleSpec(std::uint8_t format, std::uint8_t channels, std::uint32_t rate) {
    bytes_.push_back(char(tag::kSampleSpec));
    bytes_.push_back(char(format));
    bytes_.push_back(char(channels));
    appendBig32(bytes_, rate);
    return *this;
}

TagWriter& TagWriter::channelMap(std::span<const std::uint8_t> positions) {
    bytes_.push_back(char(tag::kChannelMap));
    bytes_.push_back(char(positions.size()));
    for (const auto position : positions) bytes_.push_back(char(position));
    return *this;
}

TagWriter& TagWriter::cvolume(std::span<const std::uint32_t> volumes) {
    bytes_.push_back(char(tag::kCVolume));
    bytes_.push_back(char(volumes.size()));
    for (const auto volume : volumes) appendBig32(bytes_, volume);
    return *this;
}

TagWriter& TagWriter::propertyList(const Properties& properties) {
    bytes_.push_back(char(tag::kPropertyList));
    for (const auto& [key, value] : properties) {
        string(key);
        u32(std::uint32_t(value.size() + 1));
        arbitrary(std::string_view(value.c_str(), value.size() + 1));
    }
    return string(std::nullopt);
}

TagWriter& TagWriter::formatInfo(std::uint8_t encoding, const Properties& properties) {
    bytes_.push_back(char(tag::kFormatInfo));
    u8(encoding);
    return propertyList(properties);
}

TagWriter& TagWriter::raw(std::string_view bytes) {
    bytes_.append(bytes);
    return *this;
}

}  // namespace platform::pulse::protocol
