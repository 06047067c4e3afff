// SPDX-License-Identifier: MIT
// Cutting the bytes from the sound server into frames: memory grows with the
// bytes received, never with what a header claims.
#include "pulse_protocol_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "fake_pulse_replies.h"

namespace {

using namespace platform::pulse;
using namespace platform::pulse::protocol;
using namespace platform::pulse::protocol::fake;

TEST(PulseProtocolFramesTest, AFrameLongerThanAnyServerSendsBreaksTheStream) {
    FrameAssembler frames;
    // 16 MiB and one byte, claimed by a header with nothing behind it.
    const std::string header = std::string("\x01\x00\x00\x01\xff\xff\xff\xff", 8) + std::string(12, '\0');
    std::memcpy(frames.space(header.size()).data(), header.data(), header.size());
    frames.received(header.size());
    EXPECT_FALSE(frames.next());
    EXPECT_TRUE(frames.broken());
    // The largest frame allowed is only waited for, and nothing is set aside for it.
    FrameAssembler largest;
    std::string allowed = header;
    allowed[3] = 0;
    std::memcpy(largest.space(allowed.size()).data(), allowed.data(), allowed.size());
    largest.received(allowed.size());
    EXPECT_FALSE(largest.next());
    EXPECT_FALSE(largest.broken());
    EXPECT_LT(largest.space(1).size(), std::size_t(1) << 20);
}

// A long frame that comes in reads of any size takes no more room than
// itself and one read: a doubling past it would take twice the memory.
TEST(PulseProtocolFramesTest, ALongFrameTakesLittleMoreRoomThanItself) {
    constexpr std::size_t kLength = 3 << 20, kRead = 64 * 1024;
    const std::string frame = controlFrame(std::string(kLength, 'x'));
    FrameAssembler frames;
    std::size_t at = 0, room = 0;
    while (at < frame.size()) {
        const auto space = frames.space(kRead);
        room = std::max(room, at + space.size());
        const std::size_t count = std::min({kRead, space.size(), frame.size() - at});
        std::memcpy(space.data(), frame.data() + at, count);
        frames.received(count);
        at += count;
    }
    EXPECT_LE(room, frame.size() + 2 * kRead);
    const auto whole = frames.next();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->payload.size(), kLength);
}

}  // namespace
