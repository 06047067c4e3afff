// SPDX-License-Identifier: MIT
// The version gate from NSProcessInfo, and the run loop of NSRunLoop.
#import <Foundation/Foundation.h>

// Objects are released by ARC here: without -fobjc-arc every one would leak.
#if !__has_feature(objc_arc)
#error "this file is built with -fobjc-arc"
#endif

#include <chrono>

#include "appkit_services.h"

namespace platform {
namespace {

class ProcessInfoVersionGate final : public VersionGate {
public:
    bool isAtLeast(const OperatingSystemVersion& version) const override {
        @autoreleasepool {
            const NSOperatingSystemVersion wanted{version.major, version.minor, version.patch};
            return [[NSProcessInfo processInfo] isOperatingSystemAtLeastVersion:wanted];
        }
    }
};

// Deadlines are kept on the monotonic clock; only the slice's end is handed
// to NSRunLoop, as a date that far from now.
//
// -runUntilDate: returns at once from a run loop that has no input source and
// no timer, which a command-line tool's main run loop need not have: the
// slice would not wait, and what the loop delivers (the workspace's notion of
// the front-most application among it) would not be refreshed. A timer that
// fires at the slice's end, in the default mode that -runUntilDate: runs,
// gives the loop something to wait on for the whole slice.
class NSRunLoopAdapter final : public RunLoop {
public:
    MonotonicClock::time_point now() const override { return MonotonicClock::now(); }
    void runUntil(MonotonicClock::time_point date) override {
        @autoreleasepool {
            const std::chrono::duration<double> left = date - MonotonicClock::now();
            NSDate* end = [NSDate dateWithTimeIntervalSinceNow:left.count()];
            NSTimer* wake = [[NSTimer alloc] initWithFireDate:end
                                                     interval:0
                                                      repeats:NO
                                                        block:^(NSTimer*){
                                                        }];
            NSRunLoop* loop = [NSRunLoop currentRunLoop];
            [loop addTimer:wake forMode:NSDefaultRunLoopMode];
            [loop runUntilDate:end];
            [wake invalidate];  // a slice that ended early leaves no timer behind
        }
    }
    // AppKit's queries are answered by local services with timeouts of their own.
    void boundWaitsBy(MonotonicClock::time_point) override {}
};

}  // namespace

std::unique_ptr<VersionGate> makeProcessInfoVersionGate() {
    return std::make_unique<ProcessInfoVersionGate>();
}
std::unique_ptr<RunLoop> makeNSRunLoop() {
    return std::make_unique<NSRunLoopAdapter>();
}

}  // namespace platform
