// SPDX-License-Identifier: MIT
#include "pulse_protocol_frames.h"

#include <algorithm>
#include <cstring>

namespace platform::pulse::protocol {
namespace {

// Needs four readable bytes at the pointer; 00 00 01 02 gives 258.
std::uint32_t big32(const std::uint8_t* at) {
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

void put32(std::string& out, std::uint32_t value) {
    const char body[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(body, 4);
}

}  // namespace

// The length word counts the payload alone, without the five header words, which is how next()
// reads it back.
std::string controlFrame(std::string_view tagstruct) {
    std::string frame;
    frame.reserve(kHeaderSize + tagstruct.size());
    put32(frame, std::uint32_t(tagstruct.size()));
    put32(frame, kControlChannel);
    put32(frame, 0);
    put32(frame, 0);
    put32(frame, 0);
    frame.append(tagstruct);
    return frame;
}

// Write into the returned tail, then report the amount through received(). Moving or resizing the
// buffer invalidates payloads handed out by next(), so finish with those first.
std::span<std::uint8_t> FrameAssembler::space(std::size_t atLeast) {
    if (start_ > 0) {
        // The frames before are done with: what is left moves down.
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    if (buffer_.size() - end_ < atLeast) {
        // Doubling keeps the copies linear; a frame whose end is known
        // needs no more than itself and one more read.
        std::size_t size = buffer_.size() * 2;
        // The unfinished frame now starts at offset zero, so its length can be read there.
        if (end_ >= kHeaderSize) size = std::min(size, kHeaderSize + big32(buffer_.data()) + atLeast);
        // The larger value wins because doubling alone can fall short: twice an empty buffer is
        // still empty.
        buffer_.resize(std::max(end_ + atLeast, size));
    }
    return {buffer_.data() + end_, buffer_.size() - end_};
}

void FrameAssembler::received(std::size_t count) {
    end_ += std::min(count, buffer_.size() - end_);
}

std::optional<Frame> FrameAssembler::next() {
    // Once broken, it stays so: a length that is refused leaves no known start for the next frame.
    if (broken_ || end_ - start_ < kHeaderSize) return std::nullopt;
    const std::uint8_t* header = buffer_.data() + start_;
    const std::size_t length = big32(header);
    if (length > kLargestFrame) {
        broken_ = true;
        return std::nullopt;
    }
    // The header check above keeps this subtraction from wrapping. An incomplete frame leaves
    // start_ in place, so a later call tries it again.
    if (end_ - start_ - kHeaderSize < length) return std::nullopt;
    Frame frame{big32(header + 4), big32(header + 16), {header + kHeaderSize, length}};
    start_ += kHeaderSize + length;
    return frame;
}

}  // namespace platform::pulse::protocol
