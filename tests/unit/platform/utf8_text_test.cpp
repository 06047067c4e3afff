// SPDX-License-Identifier: MIT
#include "utf8_text.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kFFFD = "\xEF\xBF\xBD";

TEST(Utf8TextTest, RepairReplacesEachIllFormedSubpart) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain /ascii", "plain /ascii"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA4", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA4"},
        {"a\x80z", std::string("a") + kFFFD + "z"},                        // lone continuation byte
        {"a\xC0\xAFz", std::string("a") + kFFFD + kFFFD + "z"},            // overlong lead
        {"a\xE2\x82z", std::string("a") + kFFFD + "z"},                    // truncated three-byte sequence
        {"\xED\xA0\x80", std::string(kFFFD) + kFFFD + kFFFD},              // surrogate
        {"\xF4\x90\x80\x80", std::string(kFFFD) + kFFFD + kFFFD + kFFFD},  // above U+10FFFF
        {"end\xF0\x9F", std::string("end") + kFFFD},
        {std::string("nul\0in", 6), std::string("nul\0in", 6)},
    };
    for (const auto& [input, repaired] : cases) {
        EXPECT_EQ(platform::repairUtf8(input), repaired);
        EXPECT_EQ(platform::isWellFormedUtf8(input), input == repaired);
        EXPECT_TRUE(platform::isWellFormedUtf8(platform::repairUtf8(input)));
    }
}

}  // namespace
