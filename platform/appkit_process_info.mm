// The version gate from NSProcessInfo, and the run loop of NSRunLoop.
#import <Foundation/Foundation.h>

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
class NSRunLoopAdapter final : public RunLoop {
public:
    MonotonicClock::time_point now() const override { return MonotonicClock::now(); }
    void runUntil(MonotonicClock::time_point date) override {
        @autoreleasepool {
            const std::chrono::duration<double> left = date - MonotonicClock::now();
            [[NSRunLoop currentRunLoop] runUntilDate:[NSDate dateWithTimeIntervalSinceNow:left.count()]];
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
