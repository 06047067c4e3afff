// SPDX-License-Identifier: MIT
// The bounded X connect and the X link against a fake X server of the
// test's own, on the abstract socket the X library tries first: it answers
// each setup request with success and one screen, and each request with an
// empty reply.
#include "xcb_bounded_connect.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "posix_unix_socket.h"
#include "xcb_atoms.h"
#include "xcb_link.h"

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
    char reply[80] = {1};                        // success; the rest of xcb_setup_t stays 0
    const std::uint16_t fields[] = {11, 0, 18};  // protocol 11.0, then 18 words
    std::memcpy(reply + 2, fields, sizeof fields);
    const std::uint16_t longestRequest = 0xFFFF;  // in words
    std::memcpy(reply + 26, &longestRequest, sizeof longestRequest);
    reply[28] = 1;  // one screen, right after the setup
    const std::uint32_t root = 0x100;
    std::memcpy(reply + 40, &root, sizeof root);
    send(fd, reply, sizeof reply, MSG_NOSIGNAL);
}

// Answers `count` requests with empty replies (atom 0, no extension).
void answerRequests(int fd, std::size_t count) {
    for (std::uint16_t sequence = 1; sequence <= count; ++sequence) {
        char header[4];
        if (recv(fd, header, sizeof header, MSG_WAITALL) != ssize_t(sizeof header)) return;
        std::uint16_t words = 0;
        std::memcpy(&words, header + 2, sizeof words);
        std::string rest(words > 0 ? words * 4u - 4u : 0u, '\0');
        if (!rest.empty() && recv(fd, rest.data(), rest.size(), MSG_WAITALL) != ssize_t(rest.size())) return;
        char reply[32] = {1};
        std::memcpy(reply + 2, &sequence, sizeof sequence);
        send(fd, reply, sizeof reply, MSG_NOSIGNAL);
    }
}

// A fake X server listening for display `display`.
UniqueFd listenAsDisplay(int display, int backlog) {
    const AbstractAddress address = displaySocket(display);
    UniqueFd listener{socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    EXPECT_EQ(bind(listener.get(), address.get(), address.length), 0);
    EXPECT_EQ(listen(listener.get(), backlog), 0);
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    setenv("XAUTHORITY", "/dev/null", 1);
    return listener;
}

// A server whose listen queue is full refuses at once; the connection is
// made once the server has taken the waiting ones, within the limit.
TEST(XcbBoundedConnectTest, AFullListenQueueIsWaitedOut) {
    const int display = 4000 + int(getpid() % 20000);
    const AbstractAddress address = displaySocket(display);
    const UniqueFd listener = listenAsDisplay(display, 0);
    std::vector<UniqueFd> queued;
    for (int i = 0; i < 64; ++i) {
        UniqueFd fd{socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
        if (connect(fd.get(), address.get(), address.length) != 0) break;
        queued.push_back(std::move(fd));
    }
    ASSERT_LT(queued.size(), 64u);

    std::thread server([&] {
        std::this_thread::sleep_for(50ms);
        for (std::size_t i = 0; i < queued.size(); ++i) acceptSoon(listener.get());
        if (const UniqueFd served = acceptSoon(listener.get())) answerSetup(served.get());
    });
    int screen = -1;
    xcb_connection_t* connection = platform::connectBefore(MonotonicClock::now() + 2s, &screen);
    server.join();
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(screen, 0);
    xcb_disconnect(connection);
}

// A server that has gone reads as a failed link, so that nothing read
// after it is taken for an answer.
TEST(XcbBoundedConnectTest, AServerThatHasGoneFailsTheLink) {
    std::signal(SIGPIPE, SIG_IGN);
    const UniqueFd listener = listenAsDisplay(4000 + int(getpid() % 20000), 4);
    std::thread server([&] {
        // The handshake; a link opened with nothing to ask sends nothing more.
        if (const UniqueFd served = acceptSoon(listener.get())) answerSetup(served.get());
    });
    const auto limit = MonotonicClock::now() + 2s;
    const auto link = platform::XcbLink::open(limit);
    server.join();
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->failed());
    EXPECT_EQ(link->root(), 0x100u);

    EXPECT_FALSE(link->await<xcb_get_input_focus_reply_t>(xcb_get_input_focus(link->connection())));
    EXPECT_TRUE(link->failed());
}

// connectBefore run on a thread of its own: the test fails, rather than
// hangs, when it does not return within a bound far above any real run.
bool connectsWithin(std::chrono::seconds bound, MonotonicClock::time_point limit) {
    auto done = std::make_shared<std::promise<bool>>();
    auto result = done->get_future();
    std::thread([done, limit] {
        int screen = -1;
        xcb_connection_t* connection = platform::connectBefore(limit, &screen);
        const bool connected = connection != nullptr;
        if (connection) xcb_disconnect(connection);
        done->set_value(connected);
    }).detach();
    if (result.wait_for(bound) != std::future_status::ready) {
        ADD_FAILURE() << "connectBefore did not return";
        return false;
    }
    return result.get();
}

// One connection is made, whose handshake was bounded: a server that would
// answer a second one never is never asked a second time.
TEST(XcbBoundedConnectTest, OneHandshakeOnOneConnection) {
    const UniqueFd listener = listenAsDisplay(4000 + int(getpid() % 20000), 4);
    std::vector<UniqueFd> silent;
    std::thread server([&] {
        if (const UniqueFd served = acceptSoon(listener.get())) {
            answerSetup(served.get());
            answerRequests(served.get(), 1);
        }
        // Later connections are accepted and never answered.
        while (UniqueFd more = acceptSoon(listener.get())) silent.push_back(std::move(more));
    });
    EXPECT_TRUE(connectsWithin(5s, MonotonicClock::now() + 2s));
    server.join();
    EXPECT_TRUE(silent.empty());
}

// An authority file that is a fifo is not opened for reading: the run goes
// on without a cookie, where opening it would wait for a writer.
TEST(XcbBoundedConnectTest, AnAuthorityFifoIsPassedOver) {
    const UniqueFd listener = listenAsDisplay(4000 + int(getpid() % 20000), 4);
    const std::string fifo = ::testing::TempDir() + "xauthority-fifo-" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    setenv("XAUTHORITY", fifo.c_str(), 1);
    std::thread server([&] {
        if (const UniqueFd served = acceptSoon(listener.get())) answerSetup(served.get());
    });
    EXPECT_TRUE(connectsWithin(5s, MonotonicClock::now() + 2s));
    server.join();
    unlink(fifo.c_str());
}

}  // namespace
