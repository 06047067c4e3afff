// SPDX-License-Identifier: MIT
#include "pulse_protocol_conversation.h"

#include <algorithm>

namespace platform::pulse::protocol {
namespace {

// Our requests' tags, in the order they are sent.
enum Tag : std::uint32_t { kAuthTag, kNameTag, kServerInfoTag, kSourcesTag, kClientsTag, kStreamsTag, kTagCount };

constexpr unsigned bit(std::uint32_t tag) {
    return 1u << tag;
}
constexpr unsigned kOpeningBits = bit(kAuthTag) | bit(kNameTag);
constexpr unsigned kQueryBits = bit(kServerInfoTag) | bit(kSourcesTag) | bit(kClientsTag) | bit(kStreamsTag);

}  // namespace

Conversation::Conversation(const Cookie& cookie, Properties ourProperties, std::uint32_t offeredVersion,
                           bool allClientProperties)
    : offered_(offeredVersion), allClientProperties_(allClientProperties), pending_(kOpeningBits) {
    opening_ = authRequest(kAuthTag, offered_, cookie) + setClientNameRequest(kNameTag, ourProperties);
}

std::string Conversation::queries() const {
    return simpleRequest(command::kGetServerInfo, kServerInfoTag) +
           simpleRequest(command::kGetSourceInfoList, kSourcesTag) +
           simpleRequest(command::kGetClientInfoList, kClientsTag) +
           simpleRequest(command::kGetSourceOutputInfoList, kStreamsTag);
}

bool Conversation::decode(std::uint32_t tag, TagReader& body) {
    switch (tag) {
        case kAuthTag: {
            const auto server = decodeAuthReply(body);
            if (!server) return false;
            version_ = std::min(offered_, *server);
            return version_ >= kOldestVersion;
        }
        case kNameTag: {
            const auto index = decodeClientNameReply(body);
            if (!index) return false;
            snapshot_.ownClient = *index;
            return true;
        }
        case kServerInfoTag: {
            const auto pipeWire = decodeServerInfo(body, version_);
            if (!pipeWire) return false;
            snapshot_.serverIsPipeWire = *pipeWire;
            return true;
        }
        case kSourcesTag:
            return decodeSources(body, version_, snapshot_.sources);
        case kClientsTag:
            return decodeClients(body, version_, snapshot_.clients,
                                 allClientProperties_ ? std::span<const char* const>() : clientPropertyKeys());
        case kStreamsTag:
            return decodeStreams(body, version_, snapshot_.streams);
        default:
            return false;
    }
}

Conversation::State Conversation::take(const Frame& frame) {
    if (state_ == State::failed || state_ == State::done) return state_;
    // Audio, or shared memory's bookkeeping: nothing a client that asked for
    // neither is sent.
    if (frame.channel != kControlChannel || frame.flags != 0) return fail();
    auto packet = openPacket(frame.payload);
    if (!packet) return fail();
    if (packet->command != command::kReply) {
        // An error answers one of ours; anything else is not for a listing client to act on.
        return packet->command == command::kError ? fail() : state_;
    }
    answered_ = true;
    const std::uint32_t tag = packet->tag;
    // Replies come in the order of the requests: AUTH's first, then the name's.
    if (tag >= kTagCount || !(pending_ & bit(tag)) || (tag == kNameTag && (pending_ & bit(kAuthTag)))) return fail();
    if (!decode(tag, packet->body)) return fail();
    pending_ &= ~bit(tag);
    if (state_ == State::opening && !(pending_ & kOpeningBits)) {
        pending_ = kQueryBits;
        return state_ = State::querying;
    }
    if (state_ == State::querying && pending_ == 0) state_ = State::done;
    return state_;
}

}  // namespace platform::pulse::protocol
