// SPDX-License-Identifier: MIT
#pragma once
// A clock that moves only when told, and a run loop whose slices advance it;
// a slice ends early when an event is scripted into it.
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "journal.h"
#include "run_loop.h"

namespace fakes {

using namespace std::chrono_literals;

class FakeRunLoop final : public platform::RunLoop {
public:
    platform::MonotonicClock::time_point clock{1000s};
    int slices = 0;
    std::chrono::microseconds lastSliceLength{0};
    std::chrono::microseconds overshoot{0};  // how much later than asked each slice returns
    std::function<void(int slice)> duringSlice = [](int) {};
    // When set for a slice, an event ends that slice this long after it began.
    std::function<std::optional<std::chrono::microseconds>(int slice)> eventAfter = [](int) { return std::nullopt; };
    std::vector<platform::MonotonicClock::time_point> waitLimits;
    Journal* journal = nullptr;

    platform::MonotonicClock::time_point now() const override { return clock; }

    void runUntil(platform::MonotonicClock::time_point date) override {
        ++slices;
        lastSliceLength = std::chrono::duration_cast<std::chrono::microseconds>(date - clock);
        note(journal, "slice");
        const auto event = eventAfter(slices);
        clock = event && clock + *event < date ? clock + *event : date + overshoot;
        duringSlice(slices);
    }

    void boundWaitsBy(platform::MonotonicClock::time_point limit) override {
        note(journal, "wait limit");
        waitLimits.push_back(limit);
    }
};

}  // namespace fakes
