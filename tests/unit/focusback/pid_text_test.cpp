// SPDX-License-Identifier: MIT
#include "pid_text.h"

#include <gtest/gtest.h>

namespace {

using focusback::parsePidText;

TEST(PidTextTest, AcceptedTexts) {
    const std::pair<std::string, std::int32_t> cases[] = {
        {"123", 123},
        {"+123", 123},
        {"0", 0},
        {"-0", 0},
        {"+0", 0},
        {"007", 7},
        {std::string(20, '0') + "42", 42},
        {"-5", -5},
        {"2147483647", 2147483647},
        {"+2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-000000000002147483648", -2147483647 - 1},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parsePidText(text), value) << '"' << text << '"';
}

TEST(PidTextTest, RejectedTexts) {
    const std::string rejected[] = {
        "",
        "+",
        "-",
        " 123",
        "123 ",
        "12 3",
        "123\n",
        "\t1",
        "0x1F",
        "1e3",
        "1_000",
        "12.0",
        "--5",
        "+-5",
        "-+5",
        "5-",
        "5+",
        "abc",
        "١٢٣",                  // Arabic-Indic digits
        "\xEF\xBC\x91",         // fullwidth digit one
        std::string("1\0", 2),  // a zero byte inside
        "2147483648",
        "-2147483649",
        "99999999999",
        "-99999999999",
        "21474836470",
        "/",
        ":",  // the bytes on either side of the digits
    };
    for (const auto& text : rejected) EXPECT_EQ(parsePidText(text), std::nullopt) << '"' << text << '"';
}

}  // namespace
