// SPDX-License-Identifier: MIT
#include "xauthority_rules.h"

namespace platform::xauthority {
namespace {

constexpr std::string_view kCookieName = "MIT-MAGIC-COOKIE-1";

// Reads one length-prefixed field; false when the text ends first.
bool field(std::string_view& text, std::string_view& value) {
    if (text.size() < 2) return false;
    const std::size_t length =
        std::size_t(static_cast<unsigned char>(text[0])) << 8 | static_cast<unsigned char>(text[1]);
    if (text.size() - 2 < length) return false;
    value = text.substr(2, length);
    text.remove_prefix(2 + length);
    return true;
}

}  // namespace

std::optional<Cookie> cookieFor(std::string_view file, std::uint16_t family, std::string_view address,
                                std::string_view number) {
    while (!file.empty()) {
        if (file.size() < 2) return std::nullopt;
        const std::uint16_t recordFamily =
            std::uint16_t(static_cast<unsigned char>(file[0]) << 8 | static_cast<unsigned char>(file[1]));
        file.remove_prefix(2);
        std::string_view recordAddress, recordNumber, name, data;
        if (!field(file, recordAddress) || !field(file, recordNumber) || !field(file, name) || !field(file, data))
            return std::nullopt;
        const bool placeMatches = recordFamily == kFamilyWild || (recordFamily == family && recordAddress == address);
        const bool displayMatches = recordNumber.empty() || recordNumber == number;
        if (placeMatches && displayMatches && name == kCookieName) return Cookie{std::string(name), std::string(data)};
    }
    return std::nullopt;
}

}  // namespace platform::xauthority
