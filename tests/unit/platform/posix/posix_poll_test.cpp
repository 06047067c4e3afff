// SPDX-License-Identifier: MIT
// The one wait on a descriptor: it ends at the descriptor's event or at the
// deadline, and a signal that interrupts the system call does not end it.
#include "posix_poll.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using platform::MonotonicClock;

void ignoreAlarm(int) {}

// Interrupts this thread's system calls every 5 ms while it lives: a handler
// installed without SA_RESTART, so each one makes ppoll fail with EINTR.
class Interruptions {
public:
    Interruptions() {
        struct sigaction action {};
        action.sa_handler = ignoreAlarm;
        sigaction(SIGALRM, &action, &previous_);
        const itimerval every{{0, 5000}, {0, 5000}};
        setitimer(ITIMER_REAL, &every, nullptr);
    }
    ~Interruptions() {
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &previous_, nullptr);
    }

private:
    struct sigaction previous_ {};
};

class PosixPollTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair_), 0); }
    void TearDown() override {
        for (const int fd : pair_)
            if (fd >= 0) close(fd);
    }
    int pair_[2] = {-1, -1};
};

TEST_F(PosixPollTest, SignalsDoNotEndTheWaitsBeforeTheirDeadline) {
    const Interruptions interruptions;
    const auto sleepEnd = MonotonicClock::now() + 40ms;
    platform::sleepUntil(sleepEnd);
    EXPECT_GE(MonotonicClock::now(), sleepEnd);

    const auto waitEnd = MonotonicClock::now() + 40ms;
    EXPECT_EQ(platform::waitForEvents(pair_[0], POLLIN, waitEnd), 0);
    EXPECT_GE(MonotonicClock::now(), waitEnd);
}

TEST_F(PosixPollTest, GivesTheEventsThatCame) {
    const auto deadline = MonotonicClock::now() + 10s;
    ASSERT_EQ(write(pair_[1], "x", 1), 1);
    EXPECT_EQ(platform::waitForEvents(pair_[0], POLLIN, deadline) & POLLIN, POLLIN);
    EXPECT_TRUE(platform::waitReadable(pair_[0], deadline));
    EXPECT_TRUE(platform::waitWritable(pair_[0], deadline));
    // A peer that hung up counts, so that the read that follows reports it.
    close(pair_[1]);
    pair_[1] = -1;
    char byte = 0;
    ASSERT_EQ(read(pair_[0], &byte, 1), 1);
    EXPECT_NE(platform::waitForEvents(pair_[0], POLLIN, deadline) & (POLLIN | POLLHUP), 0);
}

TEST_F(PosixPollTest, APassedDeadlineStillSeesWhatIsReady) {
    const auto passed = MonotonicClock::now() - 1s;
    EXPECT_FALSE(platform::waitReadable(pair_[0], passed));
    ASSERT_EQ(write(pair_[1], "x", 1), 1);
    EXPECT_TRUE(platform::waitReadable(pair_[0], passed));
    const timespec left = platform::timeLeft(passed);
    EXPECT_EQ(left.tv_sec, 0);
    EXPECT_EQ(left.tv_nsec, 0);
}

}  // namespace
