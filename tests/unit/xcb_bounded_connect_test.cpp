// SPDX-License-Identifier: MIT
// The bounded X connect against a fake X server of the test's own, on the
// abstract socket the X library tries first: it answers each setup request
// with a bare success.
#include "xcb_bounded_connect.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "posix_unix_socket.h"

namespace {

using namespace std::chrono_literals;
using platform::MonotonicClock;
using platform::UniqueFd;

struct AbstractAddress {
    sockaddr_un address{};
    socklen_t length = 0;
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
};

AbstractAddress displaySocket(int display) {
    AbstractAddress at;
    at.address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(display);
    std::memcpy(at.address.sun_path + 1, name.data(), name.size());
    at.length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return at;
}

// The next connection on `listener`, or none within a second.
UniqueFd acceptSoon(int listener) {
    pollfd descriptor{listener, POLLIN, 0};
    if (poll(&descriptor, 1, 1000) != 1) return UniqueFd{};
    return UniqueFd{accept(listener, nullptr, nullptr)};
}

// Reads a setup request and answers it with success and an empty setup.
void answerSetup(int fd) {
    char request[12];
    if (recv(fd, request, sizeof request, MSG_WAITALL) != ssize_t(sizeof request)) return;
    std::uint16_t nameLength = 0, dataLength = 0;
    std::memcpy(&nameLength, request + 6, sizeof nameLength);
    std::memcpy(&dataLength, request + 8, sizeof dataLength);
    std::string authorization(((nameLength + 3u) & ~3u) + ((dataLength + 3u) & ~3u), '\0');
    if (!authorization.empty() &&
        recv(fd, authorization.data(), authorization.size(), MSG_WAITALL) != ssize_t(authorization.size()))
        return;
    char reply[40] = {1};                       // success; the rest of xcb_setup_t stays 0
    const std::uint16_t fields[] = {11, 0, 8};  // protocol 11.0, then 8 words
    std::memcpy(reply + 2, fields, sizeof fields);
    send(fd, reply, sizeof reply, MSG_NOSIGNAL);
}

// A server whose listen queue is full refuses at once; the connection is
// made once the server has taken the waiting ones, within the limit.
TEST(XcbBoundedConnectTest, AFullListenQueueIsWaitedOut) {
    const int display = 4000 + int(getpid() % 20000);
    const AbstractAddress address = displaySocket(display);
    UniqueFd listener{socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    ASSERT_EQ(bind(listener.get(), address.get(), address.length), 0);
    ASSERT_EQ(listen(listener.get(), 0), 0);
    std::vector<UniqueFd> queued;
    for (int i = 0; i < 64; ++i) {
        UniqueFd fd{socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
        if (connect(fd.get(), address.get(), address.length) != 0) break;
        queued.push_back(std::move(fd));
    }
    ASSERT_LT(queued.size(), 64u);
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    setenv("XAUTHORITY", "/dev/null", 1);

    std::thread server([&] {
        std::this_thread::sleep_for(50ms);
        for (std::size_t i = 0; i < queued.size(); ++i) acceptSoon(listener.get());
        // Our own handshake, then xcb's.
        for (int i = 0; i < 2; ++i)
            if (const UniqueFd served = acceptSoon(listener.get())) answerSetup(served.get());
    });
    int screen = -1;
    xcb_connection_t* connection = platform::connectBefore(MonotonicClock::now() + 2s, &screen);
    server.join();
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(screen, 0);
    xcb_disconnect(connection);
}

}  // namespace
