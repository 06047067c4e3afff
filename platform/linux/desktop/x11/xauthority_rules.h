// SPDX-License-Identifier: MIT
#pragma once
// The X authority file's records (family, address, display number, name,
// data; each field a big-endian 16-bit length and its bytes) and the cookie
// one of them gives for a display: read here rather than through a library
// that opens the file with a blocking open, which a fifo would hold for ever.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::xauthority {

constexpr std::uint16_t kFamilyInternet = 0, kFamilyInternet6 = 6, kFamilyLocal = 256, kFamilyWild = 65535;

struct Cookie {
    std::string name, data;
};

// The first record of `file` that holds an MIT-MAGIC-COOKIE-1 for display
// `number` at `family` and `address`: a record of the wild family matches
// any address, one without a number any display. A record cut short ends
// the search.
std::optional<Cookie> cookieFor(std::string_view file, std::uint16_t family, std::string_view address,
                                std::string_view number);

}  // namespace platform::xauthority
