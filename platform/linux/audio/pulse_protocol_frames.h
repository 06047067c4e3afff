// SPDX-License-Identifier: MIT
#pragma once
// The framing of the sound server's native protocol: a 20-byte header of five
// big-endian words (length, channel, offset high, offset low, flags), then
// the payload. Control packets, the only frames a client that moves no audio
// sends or takes, are on channel 0xFFFFFFFF and carry a tagstruct.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::pulse::protocol {

constexpr std::size_t kHeaderSize = 20;
constexpr std::uint32_t kControlChannel = 0xFFFFFFFFu;
// The largest frame PulseAudio accepts; a header that claims more is a lie.
constexpr std::size_t kLargestFrame = std::size_t(16) << 20;

// A control packet around `tagstruct`.
std::string controlFrame(std::string_view tagstruct);

struct Frame {
    std::uint32_t channel = kControlChannel;
    std::uint32_t flags = 0;
    std::span<const std::uint8_t> payload;  // valid until the assembler is given more bytes
};

// Cuts the bytes as they arrive into frames. Memory grows with the bytes
// received, never with what a header claims; each byte is copied at most
// twice (received, and once moved down when the frames before it are done).
class FrameAssembler {
public:
    // Room for at least `atLeast` more bytes; received() says how many came.
    std::span<std::uint8_t> space(std::size_t atLeast);
    void received(std::size_t count);

    // The next whole frame; nothing while it is incomplete or once broken().
    std::optional<Frame> next();
    // A header claimed a frame longer than any server sends.
    bool broken() const { return broken_; }

private:
    // Not cleared when it grows: only received bytes are ever read.
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t size_ = 0;
    std::size_t start_ = 0;  // where the first frame not yet given begins
    std::size_t end_ = 0;    // the end of the bytes received
    bool broken_ = false;
};

}  // namespace platform::pulse::protocol
