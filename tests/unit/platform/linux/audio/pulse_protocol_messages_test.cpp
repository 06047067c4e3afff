// SPDX-License-Identifier: MIT
// The reply decoders at the oldest version we accept, at ours, and at the
// versions in between that add fields, over replies laid out field by field
// as the servers write them; then the ways a reply can lie.
#include <gtest/gtest.h>

#include "fake_pulse_replies.h"
#include "pulse_protocol_messages.h"

namespace {

using namespace platform::pulse;
using namespace platform::pulse::protocol;
using namespace platform::pulse::protocol::fake;

constexpr std::uint32_t kVersions[] = {kOldestVersion, 33, 34, kOurVersion};

TEST(PulseProtocolRepliesTest, EachListDecodesAtEveryVersionWeAccept) {
    for (const std::uint32_t version : kVersions) {
        SCOPED_TRACE("version " + std::to_string(version));
        const Properties claim{{"application.process.id", "700"}, {"application.name", "parecord"}};
        const std::string clients = clientEntry(version, 3, claim) + clientEntry(version, 4, {});
        Reply reply1(clients);
        auto& reader = reply1.reader;
        std::vector<Client> decodedClients;
        ASSERT_TRUE(decodeClients(reader, version, decodedClients));
        ASSERT_EQ(decodedClients.size(), 2u);
        EXPECT_EQ(decodedClients[0].index, 3u);
        EXPECT_EQ(decodedClients[0].properties, claim);
        EXPECT_TRUE(decodedClients[1].properties.empty());

        // The stream's properties the rules read are kept, the others not.
        const std::string streams =
            streamEntry(version, {.client = 3,
                                  .source = 1,
                                  .corked = true,
                                  .resampleMethod = "peaks",
                                  .properties = {{"application.process.id", "700"}, {"media.name", "record"}}}) +
            streamEntry(version, {.client = 4, .source = 2});
        Reply reply9(streams);
        reader = reply9.reader;
        std::vector<RecordingStream> decodedStreams;
        ASSERT_TRUE(decodeStreams(reader, version, decodedStreams));
        ASSERT_EQ(decodedStreams.size(), 2u);
        EXPECT_EQ(decodedStreams[0].client, 3u);
        EXPECT_EQ(decodedStreams[0].source, 1u);
        EXPECT_TRUE(decodedStreams[0].corked);
        EXPECT_EQ(decodedStreams[0].resampleMethod, "peaks");
        EXPECT_EQ(decodedStreams[0].properties, (Properties{{"application.process.id", "700"}}));
        EXPECT_FALSE(decodedStreams[1].corked);
        EXPECT_EQ(decodedStreams[1].resampleMethod, "");

        // Ports of every kind, and several formats, are passed over exactly.
        const std::string sources =
            sourceEntry(version, {.index = 1,
                                  .properties = {{"device.class", "sound"}, {"device.api", "alsa"}},
                                  .ports = 2,
                                  .formats = 2}) +
            sourceEntry(version, {.index = 2, .monitorOf = 0});
        Reply reply10(sources);
        reader = reply10.reader;
        std::vector<Source> decodedSources;
        ASSERT_TRUE(decodeSources(reader, version, decodedSources));
        ASSERT_EQ(decodedSources.size(), 2u);
        EXPECT_EQ(decodedSources[0].index, 1u);
        EXPECT_FALSE(decodedSources[0].monitorOfOutput);
        EXPECT_EQ(decodedSources[0].properties, (Properties{{"device.class", "sound"}}));
        EXPECT_TRUE(decodedSources[1].monitorOfOutput);

        for (const auto& [name, pipeWire] :
             {std::pair{"pulseaudio", false}, std::pair{"PulseAudio (on PipeWire 0.3.65)", true}}) {
            const auto info = serverInfo(version, name);
            Reply reply11(info);
            reader = reply11.reader;
            EXPECT_EQ(decodeServerInfo(reader, version), pipeWire) << name;
        }
    }
}

TEST(PulseProtocolRepliesTest, AnEmptyListIsAListOfNothing) {
    Reply reply2("");
    auto& reader = reply2.reader;
    std::vector<Client> clients;
    EXPECT_TRUE(decodeClients(reader, kOurVersion, clients));
    EXPECT_TRUE(clients.empty());
}

// A source laid out for another version than the negotiated one cannot
// parse to its end: a port's fields are read exactly when they are there
// (the other lists' fields all predate the oldest version we accept).
TEST(PulseProtocolRepliesTest, ASourceOfAnotherVersionFails) {
    const std::pair<std::uint32_t, std::uint32_t> pairs[] = {
        {kOldestVersion, kOurVersion}, {kOurVersion, kOldestVersion}, {33, 34}, {34, 33}};
    for (const auto& [written, read] : pairs) {
        std::vector<Source> sources;
        Reply reply3(sourceEntry(written, {.index = 1, .ports = 1}));
        auto& reader = reply3.reader;
        EXPECT_FALSE(decodeSources(reader, read, sources)) << written << " read as " << read;
    }
}

TEST(PulseProtocolRepliesTest, EveryTruncationOfAListFails) {
    // Cut anywhere, but between entries, the list is broken; between entries
    // it is a shorter list, which the frame's length rules out elsewhere.
    const std::string first = sourceEntry(kOurVersion, {.index = 1, .ports = 1, .formats = 1});
    const std::string whole = first + sourceEntry(kOurVersion, {.index = 2});
    for (std::size_t cut = 1; cut < whole.size(); ++cut) {
        if (cut == first.size()) continue;
        std::vector<Source> sources;
        Reply reply4(whole.substr(0, cut));
        auto& reader = reply4.reader;
        EXPECT_FALSE(decodeSources(reader, kOurVersion, sources)) << "cut at " << cut;
    }
    const std::string clients = clientEntry(kOurVersion, 1, {{"a", "b"}});
    for (std::size_t cut = 1; cut < clients.size(); ++cut) {
        std::vector<Client> decoded;
        Reply reply5(clients.substr(0, cut));
        auto& reader = reply5.reader;
        EXPECT_FALSE(decodeClients(reader, kOurVersion, decoded)) << "cut at " << cut;
    }
}

TEST(PulseProtocolRepliesTest, RepliesThatLieFail) {
    struct Case {
        const char* name;
        std::string source;  // one source entry at our version
    };
    const Case cases[] = {
        // The ports' count says four billion; there is one.
        {"a port count that lies", sourceEntry(kOurVersion, {.index = 1, .ports = 1, .portCount = 0xFFFFFFFFu})},
        {"a port availability past yes", sourceEntry(kOurVersion, {.index = 1, .ports = 1, .portAvailable = 3})},
        {"no formats", sourceEntry(kOurVersion, {.index = 1, .formats = 0})},
        {"a format count past those there", sourceEntry(kOurVersion, {.index = 1, .formats = 1, .formatCount = 2})},
        {"trailing bytes that make no entry", sourceEntry(kOurVersion, {.index = 1}) + "L"},
        {"an unknown tag", sourceEntry(kOurVersion, {.index = 1}) + "Z"},
    };
    for (const Case& c : cases) {
        std::vector<Source> sources;
        Reply reply6(c.source);
        auto& reader = reply6.reader;
        EXPECT_FALSE(decodeSources(reader, kOurVersion, sources)) << c.name;
    }
}

TEST(PulseProtocolRepliesTest, TheOpeningRepliesGiveVersionAndIndex) {
    // The transport flags in the high bits are not part of the version.
    Reply reply7(TagWriter().u32(0x80000000u | 35).bytes());
    auto& reader = reply7.reader;
    EXPECT_EQ(decodeAuthReply(reader), 35u);
    Reply reply12(TagWriter().u32(35).u32(1).bytes());
    reader = reply12.reader;
    EXPECT_FALSE(decodeAuthReply(reader));
    Reply reply13(TagWriter().u32(12).bytes());
    reader = reply13.reader;
    EXPECT_EQ(decodeClientNameReply(reader), 12u);
    Reply reply14(TagWriter().string("12").bytes());
    reader = reply14.reader;
    EXPECT_FALSE(decodeClientNameReply(reader));
}

// What we send, byte for byte where the servers read it: AUTH without the
// shared-memory bits and with the cookie, then our name.
TEST(PulseProtocolRepliesTest, RequestsAreFramedControlPackets) {
    Cookie cookie{};
    cookie[0] = 0xAB;
    const std::string auth = authRequest(0, kOurVersion, cookie);
    ASSERT_EQ(auth.size(), 20u + 5 + 5 + 5 + 5 + 256);
    EXPECT_EQ(auth.substr(0, 8), std::string("\0\0\x01\x14\xff\xff\xff\xff", 8));
    EXPECT_EQ(auth.substr(8, 12), std::string(12, '\0'));
    EXPECT_EQ(auth.substr(20, 15), std::string("L\0\0\0\x08L\0\0\0\0L\0\0\0\x23", 15));
    EXPECT_EQ(auth.substr(35, 6), std::string("x\0\0\x01\0\xab", 6));

    const std::string name = setClientNameRequest(1, {{"application.name", "micprobe"}});
    Reply reply8(name.substr(20));
    auto& reader = reply8.reader;
    EXPECT_EQ(reader.u32(), command::kSetClientName);
    EXPECT_EQ(reader.u32(), 1u);
    Properties sent;
    EXPECT_TRUE(reader.propertyList(&sent));
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(sent, (Properties{{"application.name", "micprobe"}}));
}

}  // namespace
