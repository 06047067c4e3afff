// SPDX-License-Identifier: MIT
// Which processes hold a connection to the X server, against the real
// kernel: a stand-in server in a child process of its own, on an abstract
// socket, and this process connected to it.
#include "procfs_x_server_clients.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>

namespace {

struct Address {
    sockaddr_un address{};
    socklen_t length = 0;
};

Address abstractAddress(const std::string& name) {
    Address at;
    at.address.sun_family = AF_UNIX;
    std::memcpy(at.address.sun_path + 1, name.data(), name.size());
    at.length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return at;
}

// A child that listens, accepts connections and holds them until its pipe closes.
class StandInServer {
public:
    explicit StandInServer(const Address& at) {
        int ready[2], hold[2];
        if (pipe(ready) != 0 || pipe(hold) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(hold[1]);
            const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
            if (bind(listener, reinterpret_cast<const sockaddr*>(&at.address), at.length) != 0 || listen(listener, 4))
                _exit(1);
            (void)!write(ready[1], "r", 1);
            // Accepts until the pipe closes, holding every connection.
            for (;;) {
                pollfd waits[2] = {{listener, POLLIN, 0}, {hold[0], POLLIN, 0}};
                if (poll(waits, 2, -1) < 0 || waits[1].revents) _exit(0);
                // Each connection is told once it is accepted, so that it is among the child's descriptors.
                if (waits[0].revents) (void)!write(accept(listener, nullptr, nullptr), "a", 1);
            }
        }
        close(ready[1]);
        close(hold[0]);
        hold_ = hold[1];
        char byte;
        ready_ = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~StandInServer() {
        if (hold_ >= 0) close(hold_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    bool ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    bool ready_ = false;
};

// Connects, and waits until the server has accepted the connection.
int connectTo(const Address& at) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    char accepted = 0;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&at.address), at.length) != 0 || read(fd, &accepted, 1) != 1) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST(XServerClientsTest, OnlyAProcessConnectedToTheSameServerHoldsAConnection) {
    const Address at = abstractAddress("focusback-x-server-clients-" + std::to_string(getpid()));
    const Address other = abstractAddress("focusback-x-server-clients-other-" + std::to_string(getpid()));
    StandInServer server(at), otherServer(other);
    ASSERT_TRUE(server.ready() && otherServer.ready());
    const int ours = connectTo(at);
    ASSERT_GE(ours, 0);

    // A child connected only to another server, alive until it is asked about.
    int connected[2], done[2];
    ASSERT_EQ(pipe(connected), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t elsewhere = fork();
    if (elsewhere == 0) {
        close(ours);
        close(done[1]);
        const int fd = connectTo(other);
        (void)!write(connected[1], fd >= 0 ? "y" : "n", 1);
        char byte;
        (void)!read(done[0], &byte, 1);
        _exit(0);
    }
    close(connected[1]);
    close(done[0]);
    char answer = 0;
    ASSERT_EQ(read(connected[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    close(connected[0]);

    platform::XServerClients clients(ours, std::chrono::steady_clock::now() + std::chrono::hours(1));
    EXPECT_TRUE(clients.holdsConnection(getpid()));
    EXPECT_FALSE(clients.holdsConnection(elsewhere));
    EXPECT_FALSE(clients.holdsConnection(1));

    close(done[1]);
    waitpid(elsewhere, nullptr, 0);
    close(ours);
}

}  // namespace
