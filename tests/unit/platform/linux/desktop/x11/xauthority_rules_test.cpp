// SPDX-License-Identifier: MIT
// Which record of an authority file gives the cookie for a display.
#include "xauthority_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform::xauthority;

void appendLength(std::string& to, std::size_t length) {
    to.push_back(char(length >> 8));
    to.push_back(char(length & 0xFF));
}
std::string record(std::uint16_t family, const std::string& address, const std::string& number, const std::string& data,
                   const std::string& name = "MIT-MAGIC-COOKIE-1") {
    std::string text;
    appendLength(text, family);
    for (const std::string* value : {&address, &number, &name, &data}) {
        appendLength(text, value->size());
        text.append(*value);
    }
    return text;
}

TEST(XauthorityRulesTest, TheFirstRecordForThePlaceAndDisplayGivesTheCookie) {
    const std::string file = record(kFamilyLocal, "host", "1", "one") +
                             record(kFamilyLocal, "other", "0", "elsewhere") +
                             record(kFamilyLocal, "host", "0", "XDM", "XDM-AUTHORIZATION-1") +
                             record(kFamilyLocal, "host", "0", "zero") + record(kFamilyLocal, "host", "0", "later");
    const auto cookie = cookieFor(file, kFamilyLocal, "host", "0");
    ASSERT_TRUE(cookie);
    EXPECT_EQ(cookie->name, "MIT-MAGIC-COOKIE-1");
    EXPECT_EQ(cookie->data, "zero");
}

TEST(XauthorityRulesTest, WildcardsAndWhatGivesNothing) {
    const std::string local = record(kFamilyLocal, "host", "0", "zero");
    const struct {
        const char* name;
        std::string file;
        std::uint16_t family;
        const char* number;
        const char* cookie;  // null: none
    } cases[] = {
        {"the wild family matches any address", record(kFamilyWild, "", "0", "wild"), kFamilyInternet, "0", "wild"},
        {"a record without a number matches any display", record(kFamilyLocal, "host", "", "any"), kFamilyLocal, "7",
         "any"},
        {"another family", local, kFamilyInternet, "0", nullptr},
        {"another display", local, kFamilyLocal, "1", nullptr},
        {"an empty file", "", kFamilyLocal, "0", nullptr},
        {"a record cut short", local.substr(0, local.size() - 1), kFamilyLocal, "0", nullptr},
        {"a length past the end", std::string("\x01\x00\xff\xff", 4) + "host", kFamilyLocal, "0", nullptr},
        {"a lone byte", "\x01", kFamilyLocal, "0", nullptr},
    };
    for (const auto& c : cases) {
        const auto cookie = cookieFor(c.file, c.family, "host", c.number);
        if (c.cookie) {
            ASSERT_TRUE(cookie) << c.name;
            EXPECT_EQ(cookie->data, c.cookie) << c.name;
        } else {
            EXPECT_FALSE(cookie) << c.name;
        }
    }
}

}  // namespace
