// SPDX-License-Identifier: MIT
#pragma once
// What micprobe says to the sound server and what it makes of the answers,
// without the socket: AUTH and SET_CLIENT_NAME first, then, once the name's
// reply is in (pipewire-pulse answers queries sent before it with empty
// lists), the server info and the lists of sources, clients and recording
// streams, pipelined. Any error reply, a reply that does not parse to its
// end, one for no pending request, or a frame no listing client is sent,
// fails the whole conversation.
#include <cstdint>
#include <string>

#include "pulse_capture_model.h"
#include "pulse_protocol_frames.h"
#include "pulse_protocol_messages.h"

namespace platform::pulse::protocol {

class Conversation {
public:
    enum class State { opening, querying, done, failed };

    // `ourProperties` name our client to the server. Clients keep only the
    // properties the rules read, or all with `allClientProperties`.
    Conversation(const Cookie& cookie, Properties ourProperties, std::uint32_t offeredVersion = kOurVersion,
                 bool allClientProperties = false);

    // The first bytes to send: AUTH and SET_CLIENT_NAME.
    const std::string& opening() const { return opening_; }
    // The queries, to send once take() has turned the state to querying.
    std::string queries() const;

    // One frame from the server; gives the state after it.
    State take(const Frame& frame);
    State state() const { return state_; }
    // Whether any reply came: a server at its limit of clients hangs up before.
    bool answered() const { return answered_; }
    // The negotiated version, once AUTH's reply is in.
    std::uint32_t version() const { return version_; }

    // Everything the server said, once done.
    ServerSnapshot& snapshot() { return snapshot_; }

private:
    State fail() { return state_ = State::failed; }
    bool decode(std::uint32_t tag, TagReader& body);

    std::string opening_;
    std::uint32_t offered_;
    bool allClientProperties_;
    std::uint32_t version_ = 0;
    State state_ = State::opening;
    bool answered_ = false;
    unsigned pending_ = 0;  // one bit per request whose reply has not come
    ServerSnapshot snapshot_;
};

}  // namespace platform::pulse::protocol
