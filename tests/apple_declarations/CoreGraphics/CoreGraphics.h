// SPDX-License-Identifier: MIT
#pragma once
// Quartz Window Services: the window list, its options and its keys.
#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma clang assume_nonnull begin

// https://developer.apple.com/documentation/coregraphics/cgwindowid
typedef uint32_t CGWindowID;
// https://developer.apple.com/documentation/coregraphics/kcgnullwindowid: a
// macro, so a declaration of our own with this name cannot compile after it.
#define kCGNullWindowID ((CGWindowID)0)

// https://developer.apple.com/documentation/coregraphics/cgwindowlistoption
// (option sets are an integer type and a nameless enum in C++).
typedef uint32_t CGWindowListOption;
enum : CGWindowListOption {
    kCGWindowListOptionAll = 0,
    kCGWindowListOptionOnScreenOnly = (1 << 0),
    kCGWindowListOptionOnScreenAboveWindow = (1 << 1),
    kCGWindowListOptionOnScreenBelowWindow = (1 << 2),
    kCGWindowListOptionIncludingWindow = (1 << 3),
    kCGWindowListExcludeDesktopElements = (1 << 4),
};

// The keys of a window dictionary, CFStringRef constants whose text Apple does
// not document: look values up with these, never by their text.
// https://developer.apple.com/documentation/coregraphics/kcgwindowlayer
extern const CFStringRef kCGWindowLayer DECLARED_SINCE_MACOS(10.5);
// https://developer.apple.com/documentation/coregraphics/kcgwindowalpha
extern const CFStringRef kCGWindowAlpha DECLARED_SINCE_MACOS(10.5);
// https://developer.apple.com/documentation/coregraphics/kcgwindowownerpid
extern const CFStringRef kCGWindowOwnerPID DECLARED_SINCE_MACOS(10.5);

// https://developer.apple.com/documentation/coregraphics/cgwindowlistcopywindowinfo(_:_:):
// an array the caller owns, or NULL when the window server cannot be asked.
CFArrayRef _Nullable CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow)
    DECLARED_RETURNS_RETAINED DECLARED_SINCE_MACOS(10.5);

#pragma clang assume_nonnull end

#ifdef __cplusplus
}
#endif
