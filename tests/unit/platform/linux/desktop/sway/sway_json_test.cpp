// SPDX-License-Identifier: MIT
#include "sway_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "fake_json_source.h"

namespace {

using platform::sway::JsonReader;
using platform::sway::JsonSource;

// Read whole and skipped, from memory and trickled in 1 and 3 bytes at a time.
std::vector<bool> wellFormed(std::string_view text) {
    std::vector<bool> verdicts;
    JsonReader whole(text);
    whole.skip();
    verdicts.push_back(whole.finish());
    for (std::size_t step : {1, 3}) {
        TrickleSource source(text, step);
        JsonReader trickled(source);
        trickled.skip();
        verdicts.push_back(trickled.finish());
    }
    return verdicts;
}

TEST(SwayJsonTest, WellFormedTextIsReadToItsEnd) {
    const std::string deep = std::string(500, '[') + std::string(500, ']');
    for (const std::string& text : std::vector<std::string>{
             "{}",
             "[]",
             " \t\r\n[ ]\n",
             "0",
             "-0",
             "123",
             "\"\"",
             "true",
             "false",
             "null",
             R"([1, -0, 0.5, 1e10, -1.5E-3, 2e+2, true, false, null, "a", {}, []])",
             R"({"a": {"b": [[], {}], "c": "d"}, "a": 2})",
             R"("\u00e9\uD83D\uDE00\n\"\\\/\b\f\r\t")",
             "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\"",  // é € 😀 U+10FFFF
             deep,
         })
        EXPECT_EQ(wellFormed(text), (std::vector<bool>{true, true, true})) << text;
}

TEST(SwayJsonTest, MalformedTextAnywhereFailsTheWholeRead) {
    const std::string tooDeep = std::string(600, '[') + std::string(600, ']');
    for (const std::string& text : std::vector<std::string>{
             "",
             " ",
             "[",
             "]",
             "{",
             "[1,]",
             "[,1]",
             "{\"a\":1,}",
             "[1 2]",
             "{\"a\" 1}",
             "{1: 2}",
             "{\"a\"}",
             "01",
             "-",
             "1.",
             ".5",
             "1e",
             "1e+",
             "+1",
             "-a",
             "tru",
             "nul",
             "True",
             "NaN",
             "[1] x",
             "[1]]",
             "{\"a\":1}}",
             "/* c */ 1",
             "'a'",
             // strings: unterminated, bad escapes, lone surrogates, raw control characters
             "\"abc",
             "\"\\x\"",
             "\"\\u12\"",
             "\"\\u12g4\"",
             "\"\\ud800\"",
             "\"\\udc00\"",
             "\"\\ud800\\u0041\"",
             std::string("\"a\x01\"", 4),
             std::string("\"\0\"", 3),
             "\"a\nb\"",
             // ill-formed UTF-8: overlong, surrogate, past U+10FFFF, cut short, stray continuation
             "\"\xc0\xaf\"",
             "\"\xe0\x80\xaf\"",
             "\"\xed\xa0\x80\"",
             "\"\xf4\x90\x80\x80\"",
             "\"\xe2\x82\"",
             "\"\x80\"",
             "\"\xff\"",
             // malformed deep inside a value that a reader would pass over
             R"({"ignored": {"x": [1, 2, {"y": "\q"}]}, "id": 1})",
             tooDeep,
         })
        EXPECT_EQ(wellFormed(text), (std::vector<bool>{false, false, false})) << text;
}

TEST(SwayJsonTest, ValuesAreGivenOnlyWhenOfTheirKind) {
    const struct {
        const char* text;
        std::optional<std::int64_t> integer;
    } integers[] = {
        {"0", 0},
        {"-0", 0},
        {"42", 42},
        {"-17", -17},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},  // too large for 64 bits, yet a number
        {"-9223372036854775809", std::nullopt},
        {"1.0", std::nullopt},
        {"1e2", std::nullopt},
        {"\"5\"", std::nullopt},
        {"true", std::nullopt},
        {"[5]", std::nullopt},
    };
    for (const auto& c : integers) {
        JsonReader reader{std::string_view(c.text)};
        EXPECT_EQ(reader.integer(), c.integer) << c.text;
        EXPECT_TRUE(reader.finish()) << c.text;
    }

    JsonReader reader(R"({"s": "a\u00e9\ud83d\ude00\"b", "t": true, "f": false, "n": null, "x": "y"})");
    std::string key;
    std::vector<std::string> keys;
    ASSERT_TRUE(reader.beginObject());
    while (reader.member(key)) {
        keys.push_back(key);
        if (key == "s") {
            EXPECT_EQ(reader.string(), "a\xc3\xa9\xf0\x9f\x98\x80\"b");
        } else if (key == "t") {
            EXPECT_EQ(reader.boolean(), true);
        } else if (key == "f") {
            EXPECT_EQ(reader.boolean(), false);
        } else if (key == "n") {
            EXPECT_EQ(reader.boolean(), std::nullopt);
        } else {
            EXPECT_EQ(reader.integer(), std::nullopt);
        }
    }
    EXPECT_TRUE(reader.finish());
    EXPECT_EQ(keys, (std::vector<std::string>{"s", "t", "f", "n", "x"}));
}

}  // namespace
