// SPDX-License-Identifier: MIT
// The conversation with the sound server as frames come in: in what order
// micprobe asks, which answers it believes, under bytes that come one at a
// time, lie about their length or stop.
#include "pulse_protocol_conversation.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <utility>

#include "fake_pulse_replies.h"

namespace {

using namespace platform::pulse;
using namespace platform::pulse::protocol;
using namespace platform::pulse::protocol::fake;
using State = Conversation::State;

// Our tags, in the order of the requests.
constexpr std::uint32_t kAuth = 0, kName = 1, kInfo = 2, kSources = 3, kClients = 4, kStreams = 5;

std::string authReply(std::uint32_t version) {
    return replyFrame(kAuth, TagWriter().u32(version).bytes());
}
std::string nameReply(std::uint32_t index) {
    return replyFrame(kName, TagWriter().u32(index).bytes());
}

// Feeds `bytes` in pieces of `piece` bytes; the state after the last frame.
State feed(Conversation& conversation, FrameAssembler& frames, const std::string& bytes, std::size_t piece = 1 << 20) {
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::size_t count = std::min(piece, bytes.size() - at);
        std::memcpy(frames.space(count).data(), bytes.data() + at, count);
        frames.received(count);
        while (const auto frame = frames.next()) conversation.take(*frame);
    }
    return conversation.state();
}

// A server's whole answer at `version`: one recording client.
std::string answers(std::uint32_t version) {
    return replyFrame(kInfo, serverInfo(version, "pulseaudio")) +
           replyFrame(kSources, sourceEntry(version, {.index = 1, .ports = 1})) +
           replyFrame(kClients,
                      clientEntry(version, 9, {{"application.process.id", "700"}}) + clientEntry(version, 12, {})) +
           replyFrame(kStreams, streamEntry(version, {.client = 9, .source = 1}));
}

TEST(PulseProtocolConversationTest, QueriesFollowTheNameReplyAndTheAnswersMakeTheSnapshot) {
    for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(1) << 20}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        Conversation conversation(Cookie{}, {{"application.name", "micprobe"}});
        FrameAssembler frames;
        EXPECT_EQ(feed(conversation, frames, authReply(kOurVersion), piece), State::opening);
        EXPECT_EQ(feed(conversation, frames, nameReply(12), piece), State::querying);
        EXPECT_EQ(feed(conversation, frames, answers(kOurVersion), piece), State::done);
        const auto& snapshot = conversation.snapshot();
        EXPECT_EQ(snapshot.ownClient, 12u);
        EXPECT_FALSE(snapshot.serverIsPipeWire);
        ASSERT_EQ(snapshot.clients.size(), 2u);
        EXPECT_EQ(snapshot.clients[0].properties.at("application.process.id"), "700");
        ASSERT_EQ(snapshot.streams.size(), 1u);
        EXPECT_EQ(snapshot.streams[0].client, 9u);
        EXPECT_EQ(snapshot.sources.size(), 1u);
    }
}

// The version is the smaller of ours and the server's: a newer server writes
// our version's layout, an older one its own.
TEST(PulseProtocolConversationTest, TheNegotiatedVersionDecidesTheLayout) {
    struct Case {
        std::uint32_t offered, server, negotiated;
        State after;
    };
    const Case cases[] = {
        {kOurVersion, kOurVersion + 1, kOurVersion, State::done},
        {kOurVersion, kOldestVersion, kOldestVersion, State::done},
        {kOldestVersion, kOurVersion, kOldestVersion, State::done},
        {kOurVersion, kOldestVersion - 1, kOldestVersion - 1, State::failed},  // too old to trust
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("offered " + std::to_string(c.offered) + ", server " + std::to_string(c.server));
        Conversation conversation(Cookie{}, {}, c.offered);
        FrameAssembler frames;
        feed(conversation, frames, authReply(c.server) + nameReply(3));
        if (c.after == State::failed) {
            EXPECT_EQ(conversation.state(), State::failed);
            continue;
        }
        EXPECT_EQ(conversation.version(), c.negotiated);
        EXPECT_EQ(feed(conversation, frames, answers(c.negotiated)), State::done);
    }
}

TEST(PulseProtocolConversationTest, AnythingButTheExpectedRepliesFails) {
    const std::string opening = authReply(kOurVersion) + nameReply(3);
    const std::string info = replyFrame(kInfo, serverInfo(kOurVersion, "pulseaudio"));
    std::string audio = replyFrame(kInfo, "");
    audio[4] = 0;  // channel 0: a stream's audio
    std::string shm = replyFrame(kInfo, "");
    shm[19] = 1;  // flags: shared memory's bookkeeping
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"an error for AUTH", controlFrame(TagWriter().u32(command::kError).u32(kAuth).u32(1).bytes())},
        {"an error for a list", opening + controlFrame(TagWriter().u32(command::kError).u32(kSources).u32(1).bytes())},
        {"the name's reply before AUTH's", nameReply(3) + authReply(kOurVersion)},
        {"a list's reply before the name's", authReply(kOurVersion) + info},
        {"a reply twice", opening + info + info},
        {"a reply for a tag never sent", opening + replyFrame(6, "")},
        {"a reply that does not parse to its end", opening + replyFrame(kInfo, serverInfo(kOurVersion, "x") + "L")},
        {"an AUTH reply without a version", replyFrame(kAuth, "")},
        {"a packet without a tag", controlFrame(TagWriter().u32(command::kReply).bytes())},
        {"audio", opening + audio},
        {"shared memory", opening + shm},
    };
    for (const Case& c : cases) {
        Conversation conversation(Cookie{}, {});
        FrameAssembler frames;
        EXPECT_EQ(feed(conversation, frames, c.bytes), State::failed) << c.name;
    }
}

TEST(PulseProtocolConversationTest, OtherCommandsFromTheServerArePassedOver) {
    Conversation conversation(Cookie{}, {});
    FrameAssembler frames;
    const std::string event = controlFrame(TagWriter().u32(66).u32(0xFFFFFFFF).u32(0).bytes());
    EXPECT_EQ(feed(conversation, frames, authReply(kOurVersion) + event + nameReply(3)), State::querying);
    EXPECT_EQ(feed(conversation, frames, answers(kOurVersion)), State::done);
}

}  // namespace
