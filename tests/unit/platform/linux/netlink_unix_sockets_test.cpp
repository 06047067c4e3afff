// SPDX-License-Identifier: MIT
// The sock_diag socket table against the real kernel.
#include "netlink_unix_sockets.h"

#include <gtest/gtest.h>

#include "own_listener.h"

namespace {

using NetlinkUnixSocketsTest = tests::OwnListener;
using tests::socketInode;

// The kernel shows which of our descriptors are the listener's clients, and
// nothing of another listener.
TEST_F(NetlinkUnixSocketsTest, FindsTheClientsOfAListenerByItsFile) {
    const auto sockets = platform::dumpUnixSockets();
    ASSERT_TRUE(sockets.has_value());
    EXPECT_EQ(platform::listenersOf(*sockets, *file).size(), 1u);
    EXPECT_TRUE(platform::listenersOf(*sockets, *platform::fileIdentity("/proc/self/exe")).empty());
    const auto listeners = platform::dumpUnixSockets(platform::SocketStates::listening);
    ASSERT_TRUE(listeners.has_value());
    EXPECT_EQ(platform::listenersOf(*listeners, *file).size(), 1u);
    const auto connected = platform::dumpUnixSockets(platform::SocketStates::connected);
    ASSERT_TRUE(connected.has_value());
    EXPECT_EQ(platform::clientSocketsOf(*connected, *file), platform::clientSocketsOf(*sockets, *file));
    const auto bound = platform::dumpUnixSockets(platform::SocketStates::connected, file);
    ASSERT_TRUE(bound.has_value());
    EXPECT_EQ(bound->size(), 2u) << "the two connections the server accepted, and no other socket";
    EXPECT_EQ(platform::clientSocketsOf(*bound, *file), platform::clientSocketsOf(*sockets, *file));

    const auto first_ = platform::lookUpUnixSocket(socketInode(first));
    ASSERT_TRUE(first_.has_value());
    EXPECT_EQ(first_->peer, socketInode(accepted[0]));
    EXPECT_EQ(platform::lookUpUnixSocket(socketInode(accepted[0]))->boundFile, file);
    EXPECT_TRUE(platform::lookUpUnixSocket(socketInode(server))->listening);
    EXPECT_EQ(platform::lookUpUnixSocket(0x7FFFFFF0u), std::nullopt);
    EXPECT_TRUE(platform::isClientOf(socketInode(first), *file));
    EXPECT_FALSE(platform::isClientOf(socketInode(elsewhere), *file)) << "another listener's";
    EXPECT_FALSE(platform::isClientOf(socketInode(accepted[0]), *file)) << "the server's end";
    EXPECT_FALSE(platform::isClientOf(socketInode(server), *file)) << "the listener";
    EXPECT_FALSE(platform::isClientOf(socketInode(pending), *file)) << "not accepted yet";
}

}  // namespace
