// SPDX-License-Identifier: MIT
#include "corefoundation_text.h"

#include "utf8_text.h"

namespace platform {

// Always the copying path: CFStringGetCStringPtr's fast pointer is a C string,
// which ends at the first U+0000 that the string itself may hold.
std::string utf8Text(CFStringRef text) {
    const CFIndex length = CFStringGetLength(text);
    const CFIndex capacity = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8);
    if (capacity == kCFNotFound) return {};
    std::string bytes(static_cast<std::size_t>(capacity), '\0');
    CFIndex used = 0;
    // 0xFF is never valid in UTF-8, so a lost character stays visible to the repair below.
    CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, 0xFF, false,
                     reinterpret_cast<UInt8*>(bytes.data()), capacity, &used);
    bytes.resize(static_cast<std::size_t>(used));
    return repairUtf8(bytes);
}

}  // namespace platform
