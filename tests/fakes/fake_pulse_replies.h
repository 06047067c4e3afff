// SPDX-License-Identifier: MIT
#pragma once
// Replies of the sound server's native protocol as a server writes them for
// a given protocol version, field by field, for the decoders' tests and the
// fuzz target's seeds.
#include <cstdint>
#include <string>
#include <utility>

#include "pulse_capture_model.h"
#include "pulse_protocol_frames.h"
#include "pulse_protocol_messages.h"
#include "pulse_protocol_tagstruct.h"

namespace platform::pulse::protocol::fake {

// A reader over bytes that it keeps.
struct Reply {
    explicit Reply(std::string kept)
        : bytes(std::move(kept)), reader({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}) {}
    Reply(const Reply&) = delete;
    std::string bytes;
    TagReader reader;
};

inline std::string clientEntry(std::uint32_t version, std::uint32_t index, const Properties& properties) {
    TagWriter entry;
    entry.u32(index).string("client").u32(kNoIndex).string("protocol-native.c");
    if (version >= 13) entry.propertyList(properties);
    return entry.bytes();
}

struct StreamFields {
    std::uint32_t client = kNoIndex;
    std::uint32_t source = 0;
    bool corked = false;
    std::optional<std::string> resampleMethod{};
    Properties properties{};
};

inline std::string streamEntry(std::uint32_t version, const StreamFields& s) {
    const std::uint8_t positions[] = {1, 2};
    const std::uint32_t volumes[] = {0x10000, 0x10000};
    TagWriter entry;
    entry.u32(7).string("record").u32(kNoIndex).u32(s.client).u32(s.source).sampleSpec(3, 2, 44100);
    entry.channelMap(positions).usec(0).usec(0).string(s.resampleMethod).string("protocol-native.c");
    if (version >= 13) entry.propertyList(s.properties);
    if (version >= 19) entry.boolean(s.corked);
    if (version >= 22) entry.cvolume(volumes).boolean(false).boolean(true).boolean(true).formatInfo(1, {});
    return entry.bytes();
}

struct SourceFields {
    std::uint32_t index = 0;
    std::uint32_t monitorOf = kNoIndex;
    Properties properties{};
    std::uint32_t ports = 0;                   // written
    std::optional<std::uint32_t> portCount{};  // said, when it is not `ports`
    std::uint32_t portAvailable = 2;
    std::uint8_t formats = 1;
    std::optional<std::uint8_t> formatCount{};
};

inline std::string sourceEntry(std::uint32_t version, const SourceFields& s) {
    const std::uint8_t positions[] = {0};
    const std::uint32_t volumes[] = {0x10000};
    TagWriter entry;
    entry.u32(s.index).string("mic").string("Microphone").sampleSpec(3, 1, 48000).channelMap(positions);
    entry.u32(kNoIndex).cvolume(volumes).boolean(false).u32(s.monitorOf).string(std::nullopt).usec(0);
    entry.string("module-null-source.c").u32(0);
    if (version >= 13) entry.propertyList(s.properties).usec(0);
    if (version >= 15) entry.volume(0x10000).u32(0).u32(65537).u32(kNoIndex);
    if (version >= 16) {
        entry.u32(s.portCount.value_or(s.ports));
        for (std::uint32_t i = 0; i < s.ports; ++i) {
            entry.string("port-" + std::to_string(i)).string("A port").u32(100);
            if (version >= 24) entry.u32(s.portAvailable);
            if (version >= 34) entry.string(std::nullopt).u32(0);
        }
        entry.string(s.ports > 0 ? std::optional<std::string_view>("port-0") : std::nullopt);
    }
    if (version >= 22) {
        entry.u8(s.formatCount.value_or(s.formats));
        for (unsigned i = 0; i < s.formats; ++i) entry.formatInfo(1, {{"format.rate", "48000"}});
    }
    return entry.bytes();
}

inline std::string serverInfo(std::uint32_t version, const std::string& name) {
    const std::uint8_t positions[] = {1, 2};
    TagWriter info;
    info.string(name).string("16.1").string("user").string("host").sampleSpec(3, 2, 44100);
    info.string("speakers").string("microphone").u32(0x1234);
    if (version >= 15) info.channelMap(positions);
    return info.bytes();
}

// A whole reply frame: REPLY, the request's tag, the body.
inline std::string replyFrame(std::uint32_t tag, const std::string& body) {
    return controlFrame(TagWriter().u32(command::kReply).u32(tag).raw(body).bytes());
}

}  // namespace platform::pulse::protocol::fake
