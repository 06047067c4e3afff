// SPDX-License-Identifier: MIT
// sway's JSON reader against nlohmann-json's verdict on the same bytes: both
// accept exactly the well-formed texts, and a text read in pieces gets the
// verdict it gets whole. nlohmann-json skips a leading byte order mark, ends
// its input at a zero byte, refuses a number too large for a double and has
// no depth bound: such texts are left out (one with a zero byte must be
// refused).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "fake_json_source.h"
#include "sway_json.h"

namespace {

bool readWhole(platform::sway::JsonReader& reader) {
    reader.skip();
    return reader.finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::sway::JsonReader whole(text);
    const bool verdict = readWhole(whole);
    TrickleSource source(text, 1 + size % 7);
    platform::sway::JsonReader pieces(source);
    if (readWhole(pieces) != verdict) std::abort();
    std::size_t brackets = 0;
    for (const char c : text) brackets += c == '[' || c == '{';
    if (text.starts_with("\xEF\xBB\xBF") || brackets > 500) return 0;
    // nlohmann-json ends its input at a zero byte; no JSON text holds one raw.
    if (text.find('\0') != std::string_view::npos) {
        if (verdict) std::abort();
        return 0;
    }
    if (nlohmann::json::accept(text) == verdict) return 0;
    // nlohmann-json also refuses a number past the range of a double, which
    // the grammar allows and sway never writes.
    if (verdict) {
        try {
            (void)nlohmann::json::parse(text);
        } catch (const nlohmann::json::out_of_range& error) {
            if (error.id == 406) return 0;
        } catch (...) {
        }
    }
    std::abort();
    return 0;
}
