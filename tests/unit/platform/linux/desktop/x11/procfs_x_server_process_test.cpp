// SPDX-License-Identifier: MIT
// Which process serves a local connection: the one that holds its other end,
// also when the listener handed the accepted socket on, as a compositor
// hands its X socket to XWayland.
#include "procfs_x_server_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "posix_unique_fd.h"

namespace {

// A deadline no walk of the test's reaches.
const auto kLongAfter = std::chrono::steady_clock::now() + std::chrono::hours(1);

using platform::UniqueFd;

// A listener on a socket of its own in the abstract namespace, and a
// connection to it, accepted.
struct Connection {
    UniqueFd listener, client, accepted;
};
Connection connectToListener() {
    Connection c;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "x-server-process-test-" + std::to_string(getpid());
    name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    c.listener = UniqueFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    EXPECT_EQ(bind(c.listener.get(), reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(listen(c.listener.get(), 1), 0);
    c.client = UniqueFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    EXPECT_EQ(connect(c.client.get(), reinterpret_cast<sockaddr*>(&address), length), 0);
    c.accepted = UniqueFd(accept4(c.listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    EXPECT_TRUE(c.accepted);
    return c;
}

TEST(XServerProcessTest, TheListenerThatHoldsTheConnectionServesIt) {
    const Connection c = connectToListener();
    EXPECT_EQ(platform::serverProcessesOf(c.client.get(), kLongAfter), std::vector<pid_t>{getpid()});
    // Our own executable is no XWayland.
    EXPECT_EQ(platform::servedByXwayland(c.client.get(), kLongAfter), false);
}

TEST(XServerProcessTest, TheProcessTheAcceptedSocketWasHandedToServesIt) {
    Connection c = connectToListener();
    int release[2];
    ASSERT_EQ(pipe2(release, O_CLOEXEC), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Holds the accepted socket until the parent closes its end of the pipe.
        char byte;
        close(release[1]);
        (void)!read(release[0], &byte, 1);
        _exit(0);
    }
    close(release[0]);
    c.accepted = UniqueFd();
    EXPECT_EQ(platform::serverProcessesOf(c.client.get(), kLongAfter), std::vector<pid_t>{child});
    EXPECT_EQ(platform::serverProcessesOf(c.client.get(), std::chrono::steady_clock::now()), std::vector<pid_t>{})
        << "a walk that cannot end by its deadline finds no one";
    close(release[1]);
    int status = 0;
    waitpid(child, &status, 0);
    // Nobody holds the other end now.
    EXPECT_EQ(platform::serverProcessesOf(c.client.get(), kLongAfter), std::vector<pid_t>{});
    EXPECT_EQ(platform::servedByXwayland(c.client.get(), kLongAfter), std::nullopt);
}

TEST(XServerProcessTest, NoServerForWhatIsNoLocalConnection) {
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    const UniqueFd reading(pipeEnds[0]), writing(pipeEnds[1]);
    const UniqueFd unconnected(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const UniqueFd inet(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    for (const int fd : {reading.get(), unconnected.get(), inet.get(), -1})
        EXPECT_EQ(platform::serverProcessesOf(fd, kLongAfter), std::vector<pid_t>{}) << fd;
}

TEST(XServerProcessTest, XwaylandsExecutable) {
    const struct {
        const char* path;
        bool xwayland;
    } cases[] = {
        {"/usr/bin/Xwayland", true},
        {"Xwayland", true},
        {"/usr/bin/Xvfb", false},
        {"/usr/bin/Xorg", false},
        {"/opt/Xwayland-wrapper", false},
        {"/usr/bin/xwayland", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::isXwaylandExecutable(c.path), c.xwayland) << c.path;
}

}  // namespace
