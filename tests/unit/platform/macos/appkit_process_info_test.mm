// SPDX-License-Identifier: MIT
// The run loop slice on a real NSRunLoop: the test's main thread has no input
// source and no timer of its own, which is what a command-line tool's main
// run loop may look like, and each slice must still last until its end.
#import <Foundation/Foundation.h>

#include <gtest/gtest.h>

#include <chrono>

#include "appkit_services.h"

namespace {

using namespace std::chrono_literals;

TEST(NSRunLoopSlice, LastsUntilItsEndOnALoopWithNothingToWaitOn) {
    const auto loop = platform::makeNSRunLoop();
    for (int slice = 0; slice < 5; ++slice) {
        const auto end = loop->now() + 10ms;
        loop->runUntil(end);
        // A loop with nothing to wait on returns within microseconds; the
        // allowance covers only the rounding between the clocks.
        EXPECT_GE(loop->now(), end - 1ms) << "slice " << slice;
    }
}

TEST(NSRunLoopSlice, EndInThePastReturnsWithoutWaiting) {
    const auto loop = platform::makeNSRunLoop();
    const auto start = loop->now();
    loop->runUntil(start - 10ms);
    EXPECT_LT(loop->now() - start, 1s);  // a generous bound, only to tell a return from a hang
}

}  // namespace
