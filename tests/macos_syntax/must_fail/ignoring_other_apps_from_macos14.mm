// SPDX-License-Identifier: MIT
// checked for: arm64-apple-macos14
// NSApplicationActivateIgnoringOtherApps is deprecated from macOS 14: a build
// for 14 and later that still passes it is warned, so it fails here.
#import <AppKit/AppKit.h>

BOOL activate(NSRunningApplication* application) {
#ifdef WRONG
    return [application activateWithOptions:NSApplicationActivateIgnoringOtherApps];
#else
    return [application activateWithOptions:0];
#endif
}
