// SPDX-License-Identifier: MIT
// The bounded Unix-socket helpers, against the real kernel: sockets of this
// test's own, in a private folder.
#include "posix_unix_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "socket_folder.h"

namespace {

using namespace std::chrono_literals;
using platform::MonotonicClock;

using UnixSocketTest = tests::SocketFolder;

TEST_F(UnixSocketTest, ThePeerIsTheListenerAsTheKernelRecordedIt) {
    const auto listener = bound("server", true);
    const auto client = platform::connectUnixSocket(path("server"), MonotonicClock::now() + 1s);
    ASSERT_TRUE(client);
    EXPECT_EQ(platform::peerProcessId(client.get()), getpid());

    EXPECT_FALSE(platform::connectUnixSocket(path("nothing"), MonotonicClock::now() + 1s));
    EXPECT_FALSE(platform::connectUnixSocket("", MonotonicClock::now() + 1s));
    EXPECT_FALSE(platform::connectUnixSocket(std::string(200, 'x'), MonotonicClock::now() + 1s));
}

TEST_F(UnixSocketTest, ReadsGiveUpAtTheDeadlineWhenThePeerStaysSilent) {
    const auto listener = bound("silent", true);
    const auto client = platform::connectUnixSocket(path("silent"), MonotonicClock::now() + 1s);
    ASSERT_TRUE(client);
    char byte = 0;
    const auto start = MonotonicClock::now();
    EXPECT_FALSE(platform::readExactly(client.get(), &byte, 1, start + 50ms));
    EXPECT_GE(MonotonicClock::now() - start, 50ms);
    EXPECT_FALSE(platform::waitReadable(client.get(), MonotonicClock::now()));

    // What has arrived is read even once the deadline has passed.
    platform::UniqueFd served{accept(listener.get(), nullptr, nullptr)};
    ASSERT_TRUE(platform::writeAll(served.get(), "ab", MonotonicClock::now() + 1s));
    char text[2];
    EXPECT_TRUE(platform::readExactly(client.get(), text, 2, MonotonicClock::now() + 1s));
    EXPECT_EQ(std::string(text, 2), "ab");
    served = platform::UniqueFd{};
    EXPECT_FALSE(platform::readExactly(client.get(), text, 1, MonotonicClock::now() + 1s));  // closed
}

// A listener whose queue is full refuses at once; the connection is made
// only when it has room again, and never after the deadline.
TEST_F(UnixSocketTest, AFullListenQueueIsWaitedOutUntilTheDeadline) {
    const auto listener = bound("busy", true);
    std::vector<platform::UniqueFd> queued;
    for (int i = 0; i < 64; ++i) {
        platform::UniqueFd fd{socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0)};
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path("busy").c_str(), sizeof address.sun_path - 1);
        if (connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) break;
        queued.push_back(std::move(fd));
    }
    ASSERT_LT(queued.size(), 64u);

    EXPECT_FALSE(platform::connectUnixSocket(path("busy"), MonotonicClock::now() + 50ms));

    std::thread accepting([&] {
        std::this_thread::sleep_for(50ms);
        platform::UniqueFd served{accept(listener.get(), nullptr, nullptr)};
    });
    const auto client = platform::connectUnixSocket(path("busy"), MonotonicClock::now() + 2s);
    accepting.join();
    ASSERT_TRUE(client);
    EXPECT_EQ(platform::peerProcessId(client.get()), getpid());
}

}  // namespace
