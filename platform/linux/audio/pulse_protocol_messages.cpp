// SPDX-License-Identifier: MIT
#include "pulse_protocol_messages.h"

#include "pulse_protocol_frames.h"

namespace platform::pulse::protocol {
namespace {

constexpr std::uint32_t kVersionMask = 0xFFFFu;  // the high bits are transport flags

TagWriter requestHeader(std::uint32_t command, std::uint32_t tag) {
    TagWriter writer;
    writer.u32(command).u32(tag);
    return writer;
}

// A list reply: entries one after another until the body ends.
template <typename Entry, typename DecodeEntry>
bool decodeList(TagReader& body, std::vector<Entry>& into, DecodeEntry entry, std::uint32_t version) {
    while (!body.atEnd()) {
        Entry decoded;
        if (!entry(body, version, decoded)) return false;
        into.push_back(std::move(decoded));
    }
    return body.ok();
}

bool clientEntry(TagReader& body, std::uint32_t version, Client& client, std::span<const char* const> keys) {
    const auto index = body.u32();
    if (!index || !body.skipString() || !body.u32() || !body.skipString()) return false;
    client.index = *index;
    return version < 13 || body.propertyList(&client.properties, keys);
}

bool streamEntry(TagReader& body, std::uint32_t version, RecordingStream& stream) {
    const auto index = body.u32();
    if (!index || !body.skipString() || !body.u32()) return false;  // its name and module
    const auto client = body.u32();
    const auto source = client ? body.u32() : std::nullopt;
    if (!source || !body.skipSampleSpec() || !body.skipChannelMap() || !body.skipUsec() || !body.skipUsec())
        return false;
    const auto resampleMethod = body.string();
    if (!resampleMethod || !body.skipString()) return false;  // and its driver
    stream.client = *client;
    stream.source = *source;
    stream.resampleMethod = resampleMethod->value_or("");
    if (version >= 13 && !body.propertyList(&stream.properties, streamPropertyKeys())) return false;
    if (version >= 19) {
        const auto corked = body.boolean();
        if (!corked) return false;
        stream.corked = *corked;
    }
    // Volume, mute, has volume, volume writable, format.
    if (version >= 22 &&
        !(body.skipCVolume() && body.boolean() && body.boolean() && body.boolean() && body.skipFormatInfo()))
        return false;
    return true;
}

bool portEntries(TagReader& body, std::uint32_t version) {
    // Each port takes bytes, so a count that lies runs out of them at once.
    const auto ports = body.u32();
    if (!ports) return false;
    for (std::uint32_t i = 0; i < *ports; ++i) {
        if (!body.skipString() || !body.skipString() || !body.u32()) return false;  // name, description, priority
        if (version >= 24) {
            const auto available = body.u32();
            if (!available || *available > 2) return false;  // unknown, no, yes
        }
        if (version >= 34 && !(body.skipString() && body.u32())) return false;  // availability group, type
    }
    return body.skipString();  // the active port
}

bool sourceEntry(TagReader& body, std::uint32_t version, Source& source) {
    const auto index = body.u32();
    // Name, description, sample spec, channel map, module, volume, mute.
    if (!index || !body.skipString() || !body.skipString() || !body.skipSampleSpec() || !body.skipChannelMap() ||
        !body.u32() || !body.skipCVolume() || !body.boolean())
        return false;
    const auto monitorOf = body.u32();
    // The monitored sink's name, latency, driver, flags.
    if (!monitorOf || !body.skipString() || !body.skipUsec() || !body.skipString() || !body.u32()) return false;
    source.index = *index;
    source.monitorOfOutput = *monitorOf != kNoIndex;
    if (version >= 13 && !(body.propertyList(&source.properties, sourcePropertyKeys()) && body.skipUsec()))
        return false;
    // Base volume, state, volume steps, card.
    if (version >= 15 && !(body.skipVolume() && body.u32() && body.u32() && body.u32())) return false;
    if (version >= 16 && !portEntries(body, version)) return false;
    if (version >= 22) {
        const auto formats = body.u8();
        if (!formats || *formats < 1) return false;
        for (unsigned i = 0; i < *formats; ++i)
            if (!body.skipFormatInfo()) return false;
    }
    return true;
}

}  // namespace

std::string authRequest(std::uint32_t tag, std::uint32_t version, const Cookie& cookie) {
    auto writer = requestHeader(command::kAuth, tag);
    writer.u32(version & kVersionMask)
        .arbitrary(std::string_view(reinterpret_cast<const char*>(cookie.data()), cookie.size()));
    return controlFrame(writer.bytes());
}

std::string setClientNameRequest(std::uint32_t tag, const Properties& properties) {
    auto writer = requestHeader(command::kSetClientName, tag);
    writer.propertyList(properties);
    return controlFrame(writer.bytes());
}

std::string simpleRequest(std::uint32_t command, std::uint32_t tag) {
    return controlFrame(requestHeader(command, tag).bytes());
}

std::optional<Packet> openPacket(std::span<const std::uint8_t> payload) {
    Packet packet{0, 0, TagReader(payload)};
    const auto command = packet.body.u32();
    const auto tag = command ? packet.body.u32() : std::nullopt;
    if (!tag) return std::nullopt;
    packet.command = *command;
    packet.tag = *tag;
    return packet;
}

std::optional<std::uint32_t> decodeAuthReply(TagReader& body) {
    const auto version = body.u32();
    if (!version || !body.atEnd()) return std::nullopt;
    return *version & kVersionMask;
}

std::optional<std::uint32_t> decodeClientNameReply(TagReader& body) {
    const auto index = body.u32();
    if (!index || !body.atEnd()) return std::nullopt;
    return index;
}

std::optional<bool> decodeServerInfo(TagReader& body, std::uint32_t version) {
    // Server name and version, user name, host name.
    const auto name = body.string();
    if (!name || !body.skipString() || !body.skipString() || !body.skipString() || !body.skipSampleSpec() ||
        !body.skipString() || !body.skipString() || !body.u32())  // default sink and source, cookie
        return std::nullopt;
    if (version >= 15 && !body.skipChannelMap()) return std::nullopt;
    if (!body.atEnd()) return std::nullopt;
    return *name && (*name)->find("PipeWire") != std::string_view::npos;
}

bool decodeClients(TagReader& body, std::uint32_t version, std::vector<Client>& into,
                   std::span<const char* const> keys) {
    const auto entry = [keys](TagReader& reader, std::uint32_t v, Client& client) {
        return clientEntry(reader, v, client, keys);
    };
    return decodeList(body, into, entry, version);
}

bool decodeStreams(TagReader& body, std::uint32_t version, std::vector<RecordingStream>& into) {
    return decodeList(body, into, streamEntry, version);
}

bool decodeSources(TagReader& body, std::uint32_t version, std::vector<Source>& into) {
    return decodeList(body, into, sourceEntry, version);
}

}  // namespace platform::pulse::protocol
