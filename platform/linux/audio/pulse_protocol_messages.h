// SPDX-License-Identifier: MIT
#pragma once
// The requests micprobe sends the sound server and the decoders of their
// replies, per protocol version: a field that a version added is read only
// from that version on. List entries have no separators, so a reply counts
// only when it parses exactly to its end.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pulse_capture_model.h"
#include "pulse_protocol_tagstruct.h"

namespace platform::pulse::protocol {

namespace command {
constexpr std::uint32_t kError = 0;
constexpr std::uint32_t kReply = 2;
constexpr std::uint32_t kAuth = 8;
constexpr std::uint32_t kSetClientName = 9;
constexpr std::uint32_t kGetServerInfo = 20;
constexpr std::uint32_t kGetSourceInfoList = 24;
constexpr std::uint32_t kGetClientInfoList = 28;
constexpr std::uint32_t kGetSourceOutputInfoList = 32;
}  // namespace command

// The version we speak, PulseAudio 15's and 16's and pipewire-pulse's.
constexpr std::uint32_t kOurVersion = 35;
// The oldest we accept: PulseAudio 6.0 to 8.0 speak it (8.0 is the oldest
// long-term distribution's server still met). Everything the rules read is
// there long before (properties from 13, the corked flag from 19).
constexpr std::uint32_t kOldestVersion = 30;

using Cookie = std::array<std::uint8_t, 256>;

// Whole frames. AUTH asks for neither shared memory nor memfd transport.
std::string authRequest(std::uint32_t tag, std::uint32_t version, const Cookie& cookie);
std::string setClientNameRequest(std::uint32_t tag, const Properties& properties);
// A request with no arguments, as every list query is.
std::string simpleRequest(std::uint32_t command, std::uint32_t tag);

// A control packet from the server: its command, its tag and the rest.
struct Packet {
    std::uint32_t command = 0;
    std::uint32_t tag = 0;
    TagReader body;
};
std::optional<Packet> openPacket(std::span<const std::uint8_t> payload);

// Each decoder reads the rest of a reply's body to its end, or fails.
// AUTH: the server's protocol version.
std::optional<std::uint32_t> decodeAuthReply(TagReader& body);
// SET_CLIENT_NAME: the index of our own client.
std::optional<std::uint32_t> decodeClientNameReply(TagReader& body);
// GET_SERVER_INFO: whether the server is PipeWire's.
std::optional<bool> decodeServerInfo(TagReader& body, std::uint32_t version);
// Clients keep the properties `keys` names, or all of them when it is empty.
bool decodeClients(TagReader& body, std::uint32_t version, std::vector<Client>& into,
                   std::span<const char* const> keys = {});
bool decodeStreams(TagReader& body, std::uint32_t version, std::vector<RecordingStream>& into);
bool decodeSources(TagReader& body, std::uint32_t version, std::vector<Source>& into);

}  // namespace platform::pulse::protocol
