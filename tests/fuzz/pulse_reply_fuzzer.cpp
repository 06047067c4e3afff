// SPDX-License-Identifier: MIT
// libFuzzer target for everything micprobe makes of a sound server's bytes:
// the frames, the packets and every reply decoder at every version. The
// first byte picks the server's version and the mode: either the input is
// the rest of the server's stream after a well-formed opening, or it is the
// body of one list reply, framed here, so that the decoders are reached
// without the fuzzer first finding a frame header.
//   pulse_reply_fuzzer [CORPUS] -max_total_time=SECONDS
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fake_pulse_replies.h"
#include "pulse_protocol_conversation.h"

using namespace platform::pulse::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint32_t server = kOldestVersion - 1 + data[0] % (kOurVersion - kOldestVersion + 3);
    const bool oneReply = data[0] & 0x80;
    const std::size_t piece = 1 + data[1] % 64;  // how the bytes arrive
    std::string stream =
        fake::replyFrame(0, TagWriter().u32(server).bytes()) + fake::replyFrame(1, TagWriter().u32(7).bytes());
    const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    if (oneReply)
        stream += fake::replyFrame(2 + data[1] % 4, rest);
    else
        stream += rest;

    Conversation conversation(Cookie{}, {{"application.name", "fuzz"}});
    FrameAssembler frames;
    for (std::size_t at = 0; at < stream.size() && conversation.state() != Conversation::State::failed; at += piece) {
        const std::size_t count = std::min(piece, stream.size() - at);
        std::memcpy(frames.space(count).data(), stream.data() + at, count);
        frames.received(count);
        while (const auto frame = frames.next()) conversation.take(*frame);
        if (frames.broken()) break;
    }
    return 0;
}
