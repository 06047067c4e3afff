// SPDX-License-Identifier: MIT
#include "pulse_protocol_tagstruct.h"

#include <gtest/gtest.h>

#include "fake_pulse_replies.h"

namespace {

using namespace platform::pulse;
using namespace platform::pulse::protocol;
using namespace platform::pulse::protocol::fake;

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(char(v));
    return out;
}

// Values cut short, of another type, or whose counts exceed what the
// servers allow: each fails, and the reader stays failed.
TEST(PulseProtocolTagstructTest, MalformedValuesFail) {
    struct Case {
        const char* name;
        std::string bytes;
        bool (*read)(TagReader&);
    };
    const Case cases[] = {
        {"u32 cut short", bytes({'L', 0, 0, 1}), [](TagReader& r) { return r.u32().has_value(); }},
        {"u32 of another tag", bytes({'B', 0, 0, 0, 1}), [](TagReader& r) { return r.u32().has_value(); }},
        {"nothing where a u32 is", "", [](TagReader& r) { return r.u32().has_value(); }},
        {"a string without its NUL", "tabc", [](TagReader& r) { return r.string().has_value(); }},
        {"a boolean of another byte", "2", [](TagReader& r) { return r.boolean().has_value(); }},
        {"arbitrary longer than the rest", bytes({'x', 0, 0, 0, 5, 'a'}),
         [](TagReader& r) { return r.arbitrary().has_value(); }},
        {"arbitrary of four billion bytes", bytes({'x', 0xff, 0xff, 0xff, 0xff, 'a'}),
         [](TagReader& r) { return r.arbitrary().has_value(); }},
        {"a channel map of 33 channels", "m" + std::string(1, char(33)) + std::string(33, '\1'),
         [](TagReader& r) { return r.skipChannelMap(); }},
        {"a volume of channels past the end", bytes({'v', 2, 0, 1, 0, 0}),
         [](TagReader& r) { return r.skipCVolume(); }},
        {"a usec cut short", bytes({'U', 0, 0, 0, 0}), [](TagReader& r) { return r.skipUsec(); }},
        {"a sample spec cut short", bytes({'a', 3, 2}), [](TagReader& r) { return r.skipSampleSpec(); }},
        {"a format info without its list", bytes({'f', 'B', 1}), [](TagReader& r) { return r.skipFormatInfo(); }},
    };
    for (const Case& c : cases) {
        Reply reply1(c.bytes);
        auto& reader = reply1.reader;
        EXPECT_FALSE(c.read(reader)) << c.name;
        EXPECT_FALSE(reader.ok()) << c.name;
        EXPECT_FALSE(reader.u32().has_value()) << c.name << ": failed for good";
    }
}

TEST(PulseProtocolTagstructTest, ValuesReadBackAsWritten) {
    const std::uint8_t positions[] = {1, 2};
    const std::uint32_t volumes[] = {65536};
    const auto written = TagWriter()
                             .u32(0xDEADBEEF)
                             .u8(7)
                             .boolean(true)
                             .string("text")
                             .string(std::nullopt)
                             .usec(1)
                             .volume(2)
                             .sampleSpec(3, 2, 48000)
                             .channelMap(positions)
                             .cvolume(volumes)
                             .formatInfo(1, {{"k", "v"}})
                             .bytes();
    Reply reply2(written);
    auto& reader = reply2.reader;
    EXPECT_EQ(reader.u32(), 0xDEADBEEFu);
    EXPECT_EQ(reader.u8(), 7);
    EXPECT_EQ(reader.boolean(), true);
    EXPECT_EQ(reader.string(), std::optional<std::string_view>("text"));
    const auto null = reader.string();
    ASSERT_TRUE(null.has_value());
    EXPECT_FALSE(null->has_value());
    EXPECT_TRUE(reader.skipUsec() && reader.skipVolume() && reader.skipSampleSpec() && reader.skipChannelMap() &&
                reader.skipCVolume() && reader.skipFormatInfo());
    EXPECT_TRUE(reader.atEnd());
}

std::string listOf(std::initializer_list<std::pair<std::string, std::string>> entries) {
    // Values as raw bytes, so that the tests can send what no writer of strings would.
    TagWriter list;
    list.raw("P");
    for (const auto& [key, value] : entries) list.string(key).u32(std::uint32_t(value.size())).arbitrary(value);
    return list.string(std::nullopt).bytes();
}

TEST(PulseProtocolTagstructTest, PropertyListsKeepStringValuesAsTheLibraryGivesThem) {
    const std::string list = listOf({{"application.name", std::string("rec\0", 4)},
                                     {"binary", std::string("\x01\x02", 2)},             // no NUL: not a string
                                     {"inner", std::string("a\0b\0", 4)},                // a NUL inside
                                     {"latin1", std::string("caf\xe9\0", 5)},            // not UTF-8
                                     {"empty", std::string("\0", 1)},                    // the empty string
                                     {"application.name", std::string("again\0", 6)}});  // the later one counts
    Reply reply3(list);
    auto& reader = reply3.reader;
    Properties properties;
    ASSERT_TRUE(reader.propertyList(&properties));
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(properties, (Properties{{"application.name", "again"}, {"empty", ""}}));

    const char* const keys[] = {"empty"};
    Reply reply6(list);
    reader = reply6.reader;
    Properties picked;
    ASSERT_TRUE(reader.propertyList(&picked, keys));
    EXPECT_EQ(picked, (Properties{{"empty", ""}}));
}

TEST(PulseProtocolTagstructTest, PropertyListsThatLieFail) {
    const std::string big(kLargestValue + 1, 'a');
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"a value over 64 KiB", listOf({{"k", big}})},
        {"a length that is not the value's", "P" + TagWriter().string("k").u32(3).arbitrary("ab").string({}).bytes()},
        {"an empty key", listOf({{"", std::string("v\0", 2)}})},
        {"a key of control bytes", listOf({{"a\x01", std::string("v\0", 2)}})},
        {"no end", "P" + TagWriter().string("k").u32(2).arbitrary(std::string("v\0", 2)).bytes()},
        {"a value of another type", "P" + TagWriter().string("k").u32(2).string("v").string({}).bytes()},
    };
    for (const Case& c : cases) {
        Reply reply4(c.bytes);
        auto& reader = reply4.reader;
        Properties properties;
        EXPECT_FALSE(reader.propertyList(&properties)) << c.name;
    }
    // At the limit it is a value like any other.
    const std::string largest(kLargestValue - 1, 'a');
    Reply reply5(listOf({{"k", largest + '\0'}}));
    auto& reader = reply5.reader;
    Properties properties;
    EXPECT_TRUE(reader.propertyList(&properties));
    EXPECT_EQ(properties["k"].size(), largest.size());
}

}  // namespace
