// SPDX-License-Identifier: MIT
#pragma once
// The native protocol's 32-bit words, most significant byte first: in frame
// headers and in tagstruct values alike.
#include <cstdint>
#include <string>

namespace platform::pulse::protocol {

inline std::uint32_t readBig32(const std::uint8_t* at) {
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

inline void appendBig32(std::string& out, std::uint32_t value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

}  // namespace platform::pulse::protocol
