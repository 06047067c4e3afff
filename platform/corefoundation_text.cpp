#include "corefoundation_text.h"

#include <vector>

#include "utf8_text.h"

namespace platform {

std::string utf8Text(CFStringRef text) {
    if (const char* fast = CFStringGetCStringPtr(text, kCFStringEncodingUTF8)) return fast;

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
