// SPDX-License-Identifier: MIT
#pragma once
// AppKit: running applications and the shared workspace.
#include <Foundation/Foundation.h>

#pragma clang assume_nonnull begin

// https://developer.apple.com/documentation/appkit/nsapplication/activationpolicy-swift.enum
// A named enum (NS_ENUM): an integer where the policy is wanted does not compile.
typedef enum NSApplicationActivationPolicy : NSInteger {
    NSApplicationActivationPolicyRegular = 0,
    NSApplicationActivationPolicyAccessory = 1,
    NSApplicationActivationPolicyProhibited = 2,
} NSApplicationActivationPolicy;

// https://developer.apple.com/documentation/appkit/nsapplication/activationoptions
// An option set (NS_OPTIONS), which in C++ is the integer type and a nameless enum.
typedef NSUInteger NSApplicationActivationOptions;
enum : NSUInteger {
    // https://developer.apple.com/documentation/appkit/nsapplication/activationoptions/activateallwindows
    NSApplicationActivateAllWindows = 1 << 0,
    // https://developer.apple.com/documentation/appkit/nsapplication/activationoptions/activateignoringotherapps:
    // macOS 10.6 to 14.0, deprecated since, and without effect there.
    NSApplicationActivateIgnoringOtherApps DECLARED_SINCE_MACOS_DEPRECATED(
        10.6, 14.0, "ignoring other apps is deprecated and will have no effect") = 1 << 1,
};

// https://developer.apple.com/documentation/appkit/nsrunningapplication
DECLARED_SINCE_MACOS(10.6)
@interface NSRunningApplication : NSObject
// https://developer.apple.com/documentation/appkit/nsrunningapplication/runningapplicationwithprocessidentifier:
+ (nullable instancetype)runningApplicationWithProcessIdentifier:(pid_t)pid;
// https://developer.apple.com/documentation/appkit/nsrunningapplication/activationpolicy
@property(readonly) NSApplicationActivationPolicy activationPolicy;
// https://developer.apple.com/documentation/appkit/nsrunningapplication/localizedname
@property(nullable, readonly, copy) NSString* localizedName;
// https://developer.apple.com/documentation/appkit/nsrunningapplication/bundleidentifier
@property(nullable, readonly, copy) NSString* bundleIdentifier;
// https://developer.apple.com/documentation/appkit/nsrunningapplication/bundleurl
@property(nullable, readonly, copy) NSURL* bundleURL;
// https://developer.apple.com/documentation/appkit/nsrunningapplication/processidentifier
@property(readonly) pid_t processIdentifier;
// https://developer.apple.com/documentation/appkit/nsrunningapplication/activatewithoptions:
- (BOOL)activateWithOptions:(NSApplicationActivationOptions)options;
@end

// https://developer.apple.com/documentation/appkit/nsworkspace
DECLARED_SINCE_MACOS(10.0)
@interface NSWorkspace : NSObject
// https://developer.apple.com/documentation/appkit/nsworkspace/shared
@property(class, readonly, strong) NSWorkspace* sharedWorkspace;
// https://developer.apple.com/documentation/appkit/nsworkspace/frontmostapplication
@property(nullable, readonly, strong) NSRunningApplication* frontmostApplication DECLARED_SINCE_MACOS(10.7);
@end

#pragma clang assume_nonnull end
