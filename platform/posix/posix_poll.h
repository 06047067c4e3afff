// SPDX-License-Identifier: MIT
#pragma once
// The one wait on a descriptor that every backend uses: ppoll(2) with the
// time left until a deadline, a signal never cutting the wait short.
#include <time.h>

#include "run_loop.h"

namespace platform {

// The time left until `deadline`, rounded up to the nanosecond, zero once it
// has passed: the timeout of ppoll(2) and of the calls that take a timespec.
timespec timeLeft(Deadline deadline);

// Waits until `fd` has one of `events` or the deadline passes: the events it
// has (poll's revents, POLLHUP and POLLERR included), or 0 at the deadline
// or on an error of poll itself.
short waitForEvents(int fd, short events, Deadline deadline);

// Whether `fd` became readable (or writable) before the deadline; a hang-up
// or an error on it counts, for the read or write that follows to report.
bool waitReadable(int fd, Deadline deadline);
bool waitWritable(int fd, Deadline deadline);

// Waits until the deadline, whatever signals come.
void sleepUntil(Deadline deadline);

}  // namespace platform
