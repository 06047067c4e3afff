// SPDX-License-Identifier: MIT
#include "posix_poll.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace platform {

int millisecondsLeft(Deadline deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - MonotonicClock::now()).count();
    if (left <= 0) return 0;
    return left > 60'000 ? 60'000 : int(left);
}

short waitForEvents(int fd, short events, Deadline deadline) {
    for (;;) {
        pollfd descriptor{fd, events, 0};
        const int ready = poll(&descriptor, 1, millisecondsLeft(deadline));
        if (ready > 0) return descriptor.revents;
        if (ready == 0 || errno != EINTR) return 0;
        if (MonotonicClock::now() >= deadline) return 0;
    }
}

bool waitReadable(int fd, Deadline deadline) { return waitForEvents(fd, POLLIN, deadline) != 0; }

bool waitWritable(int fd, Deadline deadline) { return waitForEvents(fd, POLLOUT, deadline) != 0; }

void sleepUntil(Deadline deadline) {
    while (const int left = millisecondsLeft(deadline)) poll(nullptr, 0, left);
}

}  // namespace platform
