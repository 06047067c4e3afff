// SPDX-License-Identifier: MIT
#include "pulse_protocol_frames.h"

#include <algorithm>
#include <cstring>

#include "pulse_protocol_big_endian.h"

namespace platform::pulse::protocol {

std::string controlFrame(std::string_view tagstruct) {
    std::string frame;
    frame.reserve(kHeaderSize + tagstruct.size());
    appendBig32(frame, std::uint32_t(tagstruct.size()));
    appendBig32(frame, kControlChannel);
    appendBig32(frame, 0);
    appendBig32(frame, 0);
    appendBig32(frame, 0);
    frame.append(tagstruct);
    return frame;
}

std::span<std::uint8_t> FrameAssembler::space(std::size_t atLeast) {
    if (start_ > 0) {
        // The frames before are done with: what is left moves down.
        std::memmove(buffer_.get(), buffer_.get() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    if (size_ - end_ < atLeast) {
        // Doubling keeps the copies linear; a frame whose end is known
        // needs no more than itself and one more read.
        std::size_t size = size_ * 2;
        if (end_ >= kHeaderSize) size = std::min(size, kHeaderSize + readBig32(buffer_.get()) + atLeast);
        size = std::max(end_ + atLeast, size);
        auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        if (end_ > 0) std::memcpy(grown.get(), buffer_.get(), end_);
        buffer_ = std::move(grown);
        size_ = size;
    }
    return {buffer_.get() + end_, size_ - end_};
}

void FrameAssembler::received(std::size_t count) {
    end_ += std::min(count, size_ - end_);
}

std::optional<Frame> FrameAssembler::next() {
    if (broken_ || end_ - start_ < kHeaderSize) return std::nullopt;
    const std::uint8_t* header = buffer_.get() + start_;
    const std::size_t length = readBig32(header);
    if (length > kLargestFrame) {
        broken_ = true;
        return std::nullopt;
    }
    if (end_ - start_ - kHeaderSize < length) return std::nullopt;
    Frame frame{readBig32(header + 4), readBig32(header + 16), {header + kHeaderSize, length}};
    start_ += kHeaderSize + length;
    return frame;
}

}  // namespace platform::pulse::protocol
