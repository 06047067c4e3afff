// SPDX-License-Identifier: MIT
#include "cgwindow_window_list.h"

#include <CoreGraphics/CoreGraphics.h>

#include "corefoundation_text.h"

namespace platform {
namespace {

// The portable core speaks in the window server's documented numbers.
static_assert(kListOnScreenOnly == kCGWindowListOptionOnScreenOnly);
static_assert(kListExcludingDesktop == kCGWindowListExcludeDesktopElements);
static_assert(kNoRelativeWindow == kCGNullWindowID);

// A CoreFoundation value as the portable value tree. A number keeps its own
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
    return {};
}

// The window's entries that focusback reads, each looked up by the window
// server's own key constant; the text of a key is not documented.
PlatformValue toWindow(CFTypeRef element) {
    if (element == nullptr || CFGetTypeID(element) != CFDictionaryGetTypeID()) return {};  // spoils the snapshot
    const auto window = static_cast<CFDictionaryRef>(element);
    const struct {
        CFStringRef key;
        const char* name;
    } keys[] = {
        {kCGWindowLayer, kWindowLayerKey},
        {kCGWindowAlpha, kWindowAlphaKey},
        {kCGWindowOwnerPID, kWindowOwnerPidKey},
    };
    PlatformValue::Dictionary entries;
    for (const auto& [key, name] : keys)
        if (const void* value = CFDictionaryGetValue(window, key))
            entries.push_back({{std::string(name)}, toValue(value)});
    return {std::move(entries)};
}

class CGWindowList final : public WindowList {
public:
    // The window server hands the list over whole, so it is converted whole.
    std::unique_ptr<WindowCursor> copyWindowInfo(WindowListOptions options, WindowNumber relativeToWindow) override {
        const CFArrayRef windows = CGWindowListCopyWindowInfo(options, static_cast<CGWindowID>(relativeToWindow));
        if (windows == nullptr) return nullptr;
        PlatformValue::List list;
        const CFIndex count = CFArrayGetCount(windows);
        list.reserve(static_cast<std::size_t>(count));
        for (CFIndex i = 0; i < count; ++i) list.push_back(toWindow(CFArrayGetValueAtIndex(windows, i)));
        CFRelease(windows);
        return std::make_unique<ListedWindowsCursor>(wholeListCursor(PlatformValue{std::move(list)}));
    }
};

}  // namespace

std::unique_ptr<WindowList> makeCGWindowList() {
    return std::make_unique<CGWindowList>();
}

}  // namespace platform
