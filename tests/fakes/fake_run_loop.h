#pragma once
// A clock that moves only when told, and a run loop whose slices advance it.
#include <chrono>
#include <functional>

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
    Journal* journal = nullptr;

    platform::MonotonicClock::time_point now() const override { return clock; }

    void runUntil(platform::MonotonicClock::time_point date) override {
        ++slices;
        lastSliceLength = std::chrono::duration_cast<std::chrono::microseconds>(date - clock);
        note(journal, "slice");
        clock = date + overshoot;
        duringSlice(slices);
    }
};

}  // namespace fakes
