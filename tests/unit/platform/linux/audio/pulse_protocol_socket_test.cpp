// SPDX-License-Identifier: MIT
// Moving the bytes over the sound server's socket within the deadline.
#include "pulse_protocol_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <utility>

#include "fake_pulse_replies.h"
#include "pulse_protocol_frames.h"

namespace {

using namespace platform::pulse;
using namespace platform::pulse::protocol;
using namespace platform::pulse::protocol::fake;

// The socket's waits are given to other work a step at a time: only while
// nothing has come, never past the deadline, and the bytes that come are read.
TEST(PulseProtocolSocketTest, WaitsAreGivenToOtherWorkInSteps) {
    using Clock = platform::MonotonicClock;
    const auto pairOfSockets = [] {
        int ends[2] = {-1, -1};
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
        return std::pair<platform::UniqueFd, platform::UniqueFd>(ends[0], ends[1]);
    };
    const std::string reply = replyFrame(1, TagWriter().u32(3).bytes());  // the name's reply

    {  // The work runs out: the read then waits for the server as it would without it.
        auto [ours, server] = pairOfSockets();
        int steps = 0;
        FrameAssembler frames;
        EXPECT_EQ(
            receiveSome(ours.get(), frames, Clock::now() + std::chrono::milliseconds(50), [&] { return ++steps < 2; }),
            Received::failed);
        EXPECT_EQ(steps, 2) << "no step once the work said it was done";
    }
    {  // The server answers during a step: no step after it, and its bytes are read.
        auto [ours, server] = pairOfSockets();
        const int serverEnd = server.get();  // clang before 16 captures no structured binding
        int steps = 0;
        const auto step = [&] {
            if (++steps == 4) {
                EXPECT_EQ(write(serverEnd, reply.data(), reply.size()), ssize_t(reply.size()));
            }
            return true;
        };
        FrameAssembler frames;
        EXPECT_EQ(receiveSome(ours.get(), frames, Clock::now() + std::chrono::seconds(5), step), Received::bytes);
        EXPECT_EQ(steps, 4);
        const auto frame = frames.next();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->payload.size(), reply.size() - kHeaderSize);
    }
    {  // Endless work ends at the deadline.
        auto [ours, server] = pairOfSockets();
        int steps = 0;
        FrameAssembler frames;
        EXPECT_EQ(
            receiveSome(ours.get(), frames, Clock::now() + std::chrono::milliseconds(20), [&] { return ++steps > 0; }),
            Received::failed);
        EXPECT_GT(steps, 0);
    }
}

}  // namespace
