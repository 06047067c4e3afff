#include "cgwindow_window_list.h"

#include <CoreGraphics/CoreGraphics.h>

#include "corefoundation_text.h"

namespace platform {
namespace {

// CoreFoundation values as the portable value tree. A number keeps its own
// kind: floating-point stays double, every other kind is read as 64 bits.
PlatformValue toValue(CFTypeRef value) {
    if (value == nullptr) return {};
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFNumberGetTypeID()) {
        const auto number = static_cast<CFNumberRef>(value);
        if (CFNumberIsFloatType(number)) {
            double real = 0;
            if (CFNumberGetValue(number, kCFNumberDoubleType, &real)) return {real};
        } else {
            std::int64_t integer = 0;
            if (CFNumberGetValue(number, kCFNumberSInt64Type, &integer)) return {integer};
        }
        return {};  // a value that does not fit is no number we can read exactly
    }
    if (type == CFBooleanGetTypeID()) return {CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0};
    if (type == CFStringGetTypeID()) return {utf8Text(static_cast<CFStringRef>(value))};
    if (type == CFArrayGetTypeID()) {
        const auto array = static_cast<CFArrayRef>(value);
        PlatformValue::List list;
        const CFIndex count = CFArrayGetCount(array);
        list.reserve(static_cast<std::size_t>(count));
        for (CFIndex i = 0; i < count; ++i) list.push_back(toValue(CFArrayGetValueAtIndex(array, i)));
        return {std::move(list)};
    }
    if (type == CFDictionaryGetTypeID()) {
        const auto dictionary = static_cast<CFDictionaryRef>(value);
        const CFIndex count = CFDictionaryGetCount(dictionary);
        std::vector<const void*> keys(static_cast<std::size_t>(count)), values(static_cast<std::size_t>(count));
        CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
        PlatformValue::Dictionary entries;
        entries.reserve(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) entries.push_back({toValue(keys[i]), toValue(values[i])});
        return {std::move(entries)};
    }
    return {};
}

class CGWindowList final : public WindowList {
public:
    // The window server hands the list over whole, so it is converted whole.
    std::unique_ptr<WindowCursor> copyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow) override {
        const CFArrayRef windows = CGWindowListCopyWindowInfo(option, relativeToWindow);
        if (windows == nullptr) return nullptr;
        PlatformValue value = toValue(windows);
        CFRelease(windows);
        return std::make_unique<WholeListCursor>(std::move(value));
    }
};

}  // namespace

std::unique_ptr<WindowList> makeCGWindowList() {
    return std::make_unique<CGWindowList>();
}

}  // namespace platform
