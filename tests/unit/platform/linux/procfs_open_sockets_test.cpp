// SPDX-License-Identifier: MIT
// Who holds a socket, from every process's descriptors, against the real kernel.
#include "procfs_open_sockets.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <map>
#include <set>
#include <vector>

#include "../posix/many_descriptors.h"
#include "netlink_unix_sockets.h"
#include "own_listener.h"

namespace {

// A deadline no walk of the test's reaches.
const auto kLongAfter = std::chrono::steady_clock::now() + std::chrono::hours(1);

using ProcfsOpenSocketsOfListenerTest = tests::OwnListener;
using tests::socketInode;

// Every holder of each connection: a child that inherited one holds it too.
TEST_F(ProcfsOpenSocketsOfListenerTest, AChildHoldsTheConnectionsItInherited) {
    const auto sockets = platform::dumpUnixSockets();
    ASSERT_TRUE(sockets.has_value());
    const auto clients = platform::clientSocketsOf(*sockets, *file);
    const pid_t child = fork();
    if (child == 0) {
        close(first);
        pause();
        _exit(0);
    }
    ASSERT_GT(child, 0);
    auto heldByChild = [&](const std::map<platform::SocketInode, std::set<std::int32_t>>& holders) {
        std::size_t shared = 0;
        for (const auto& [socket, pids] : holders) shared += pids.count(child);
        return shared;
    };
    std::map<platform::SocketInode, std::set<std::int32_t>> holders;
    // The child closes one of the two after fork: wait until the kernel shows it.
    for (int tries = 0; tries < 500 && heldByChild(holders = *platform::holdersOfSockets(clients, kLongAfter)) != 1;
         ++tries)
        usleep(2000);
    ASSERT_EQ(holders.size(), 2u);
    for (const auto& [socket, pids] : holders) {
        EXPECT_TRUE(pids.count(getpid()));
        EXPECT_EQ(pids.size(), pids.count(child) ? 2u : 1u);
    }
    EXPECT_EQ(heldByChild(holders), 1u) << "the child holds the connection it kept, not the one it closed";
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// Many processes, each the one holder of a socket of its own: every one is
// found, whichever part of the walk reads it, and nothing more.
TEST(ProcfsOpenSocketsTest, FindsEachHolderAmongManyProcesses) {
    constexpr int kChildren = 48;
    std::vector<pid_t> children;
    std::map<platform::SocketInode, std::set<std::int32_t>> expected;
    std::vector<int> kept;  // our ends
    for (int i = 0; i < kChildren; ++i) {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(pair[0]);
            for (const int fd : kept) close(fd);
            // Our end is ours alone once the child writes.
            const char ready = 1;
            if (write(pair[1], &ready, 1) != 1) _exit(1);
            pause();
            _exit(0);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
        close(pair[1]);
        char ready = 0;
        ASSERT_EQ(read(pair[0], &ready, 1), 1);
        kept.push_back(pair[0]);
        expected[socketInode(pair[0])] = {getpid()};
        const auto peer = platform::lookUpUnixSocket(socketInode(pair[0]));
        ASSERT_TRUE(peer.has_value());
        expected[peer->peer] = {child};
    }
    expected[0x7FFFFFF0u] = {};  // no such socket
    std::set<platform::SocketInode> sockets;
    for (const auto& held : expected) sockets.insert(held.first);
    EXPECT_EQ(platform::holdersOfSockets(sockets, kLongAfter), expected);
    EXPECT_EQ(platform::holdersOfSockets(sockets, std::chrono::steady_clock::now()), std::nullopt)
        << "a walk that cannot end by its deadline gives no holder at all";

    for (const pid_t child : children) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    for (const int fd : kept) close(fd);
}

// A connection past what the first read of a process's folder names (the
// kernel lists descriptors by number) is still found: the first read alone
// is trusted only when it already held what was sought.
TEST(ProcfsOpenSocketsTest, FindsASocketPastTheFirstReadOfManyDescriptors) {
    const tests::ManyDescriptors many;
    if (!many.opened()) GTEST_SKIP() << "the descriptor limit leaves no room";
    int pair[2];  // numbered after them all: listed last
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const std::set<platform::SocketInode> ends{socketInode(pair[0]), socketInode(pair[1])};
    EXPECT_EQ(platform::openSocketsAmong(getpid(), ends, 2), 2u);
    EXPECT_EQ(platform::openSocketsAmong(getpid(), {0x7FFFFFF0u}, 1), 0u);
    close(pair[0]);
    close(pair[1]);
}

}  // namespace
