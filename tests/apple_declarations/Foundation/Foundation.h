// SPDX-License-Identifier: MIT
#pragma once
// Foundation: the classes and types the backend uses, for Objective-C++.
#include <CoreFoundation/CoreFoundation.h>

// https://developer.apple.com/documentation/objectivec/nsinteger
typedef long NSInteger;
// https://developer.apple.com/documentation/objectivec/nsuinteger
typedef unsigned long NSUInteger;
// https://developer.apple.com/documentation/foundation/timeinterval
typedef double NSTimeInterval;
// https://developer.apple.com/documentation/objectivec/bool: bool on arm64,
// signed char on x86_64, so code that relies on either is caught on the other.
#if defined(__arm64__) || defined(__aarch64__)
typedef bool BOOL;
#else
// With this type a conversion from a wider integer keeps only the low eight bits: 0x100 becomes 0,
// which is NO, whereas the bool of the other branch would give true. It is also a different type
// from CoreFoundation's Boolean, which is unsigned.
typedef signed char BOOL;
#endif
// Clang's built-in literal rather than a plain 1, so the compiler knows it as a BOOL and @YES
// boxes a boolean number.
#define YES __objc_yes /* https://developer.apple.com/documentation/objectivec/yes */
#define NO __objc_no   /* https://developer.apple.com/documentation/objectivec/no */
// Repeating a typedef is legal in C++ only for the same type, so this must stay int to coexist
// with a system header that defines pid_t too.
typedef int pid_t;

#ifndef nil
// Being nullptr and not 0, nil does not convert to an integer, so passing it where a number is
// wanted fails to compile.
#define nil nullptr /* https://developer.apple.com/documentation/objectivec/nil */
#endif

#pragma clang assume_nonnull begin

// https://developer.apple.com/documentation/objectivec/nsobject
__attribute__((objc_root_class)) DECLARED_SINCE_MACOS(10.0)
@interface NSObject
+ (instancetype)alloc;
- (instancetype)init;
// Use the object that init returns, not the one from alloc, since an initializer may return a
// different object or nil.
@end

// https://developer.apple.com/documentation/foundation/nsstring (toll-free
// bridged with CFStringRef).
DECLARED_SINCE_MACOS(10.0)
@interface NSString : NSObject
@end

// https://developer.apple.com/documentation/foundation/nsurl
DECLARED_SINCE_MACOS(10.0)
@interface NSURL : NSObject
// https://developer.apple.com/documentation/foundation/nsurl/path
@property(nullable, readonly, copy) NSString* path;
// A message to a nil URL yields nil as well, so one check on the resulting path covers both a
// missing URL and a missing path.
@end

// https://developer.apple.com/documentation/foundation/nsdate
DECLARED_SINCE_MACOS(10.0)
@interface NSDate : NSObject
// https://developer.apple.com/documentation/foundation/nsdate/datewithtimeintervalsincenow:
+ (instancetype)dateWithTimeIntervalSinceNow:(NSTimeInterval)secs;
// The argument is in seconds: 0.05 lies 50 milliseconds ahead, and a negative value gives a date
// in the past.
@end

// https://developer.apple.com/documentation/foundation/nsrunloopmode
typedef NSString* NSRunLoopMode;
// https://developer.apple.com/documentation/foundation/nsdefaultrunloopmode
extern NSRunLoopMode const NSDefaultRunLoopMode DECLARED_SINCE_MACOS(10.0);

// https://developer.apple.com/documentation/foundation/nstimer
DECLARED_SINCE_MACOS(10.0)
@interface NSTimer : NSObject
// https://developer.apple.com/documentation/foundation/nstimer/initwithfiredate:interval:repeats:block:
- (instancetype)initWithFireDate:(NSDate*)date
                        interval:(NSTimeInterval)interval
                         repeats:(BOOL)repeats
                           block:(void (^)(NSTimer* timer))block DECLARED_SINCE_MACOS(10.12);
// https://developer.apple.com/documentation/foundation/nstimer/invalidate
- (void)invalidate;
// A timer made with this initializer does not fire until it is added to a run loop, which then
// retains it. A repeating one keeps firing until invalidate, which must be sent from the thread
// whose run loop holds it.
@end

// https://developer.apple.com/documentation/foundation/nsrunloop
DECLARED_SINCE_MACOS(10.0)
@interface NSRunLoop : NSObject
// https://developer.apple.com/documentation/foundation/nsrunloop/currentrunloop
@property(class, readonly, strong) NSRunLoop* currentRunLoop;
// https://developer.apple.com/documentation/foundation/nsrunloop/addtimer:formode:
- (void)addTimer:(NSTimer*)timer forMode:(NSRunLoopMode)mode;
// https://developer.apple.com/documentation/foundation/nsrunloop/rununtildate:
- (void)runUntilDate:(NSDate*)limitDate;
// Returns at once when the loop has no timers or input sources, so add the timer before running.
@end

// https://developer.apple.com/documentation/foundation/nsoperatingsystemversion
typedef struct {
    // Compared first; the later fields matter only on a tie, so a minimum of {14, 2, 0} accepts
    // 15.0.0 but not 14.1.9.
    NSInteger majorVersion;
    NSInteger minorVersion;
    NSInteger patchVersion;
} NSOperatingSystemVersion;

// https://developer.apple.com/documentation/foundation/nsprocessinfo
DECLARED_SINCE_MACOS(10.0)
@interface NSProcessInfo : NSObject
// https://developer.apple.com/documentation/foundation/nsprocessinfo/processinfo
@property(class, readonly, strong) NSProcessInfo* processInfo;
// https://developer.apple.com/documentation/foundation/nsprocessinfo/isoperatingsystematleastversion:
- (BOOL)isOperatingSystemAtLeastVersion:(NSOperatingSystemVersion)version DECLARED_SINCE_MACOS(10.10);
@end

#pragma clang assume_nonnull end
