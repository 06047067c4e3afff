// SPDX-License-Identifier: MIT
#include "posix_poll.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <chrono>

namespace platform {
timespec timeLeft(Deadline deadline) {
    const auto left = std::chrono::ceil<std::chrono::nanoseconds>(deadline - MonotonicClock::now()).count();
    if (left <= 0) return {0, 0};
    return {time_t(left / 1'000'000'000), long(left % 1'000'000'000)};
}

short waitForEvents(int fd, short events, Deadline deadline) {
    for (;;) {
        pollfd descriptor{fd, events, 0};
        const timespec left = timeLeft(deadline);
        const int ready = ppoll(&descriptor, 1, &left, nullptr);
        if (ready > 0) return descriptor.revents;
        if (ready == 0 || errno != EINTR) return 0;
        if (MonotonicClock::now() >= deadline) return 0;
    }
}

bool waitReadable(int fd, Deadline deadline) {
    return waitForEvents(fd, POLLIN, deadline) != 0;
}

bool waitWritable(int fd, Deadline deadline) {
    return waitForEvents(fd, POLLOUT, deadline) != 0;
}

void sleepUntil(Deadline deadline) {
    while (MonotonicClock::now() < deadline) {
        const timespec left = timeLeft(deadline);
        ppoll(nullptr, 0, &left, nullptr);
    }
}

}  // namespace platform
