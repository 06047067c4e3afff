// SPDX-License-Identifier: MIT
// The session bus client against a bus of the test's own on an abstract
// socket: what it writes first, the answers it takes, calls to it served,
// and a bus that refuses us or sends what cannot be read ends the session.
#include "dbus_session.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace std::chrono_literals;
using namespace platform::dbus;
using platform::DbusSession;
using platform::MonotonicClock;

std::string returnFor(std::uint32_t serial, std::uint32_t replySerial, const BodyWriter& body = {}) {
    Message reply;
    reply.type = std::uint8_t(MessageType::methodReturn);
    reply.serial = serial;
    reply.replySerial = replySerial;
    reply.sender = "org.freedesktop.DBus";
    return encode(reply, body);
}

std::string callFrom(const std::string& sender, std::uint32_t serial, std::uint8_t flags) {
    Message call;
    call.type = std::uint8_t(MessageType::methodCall);
    call.serial = serial;
    call.flags = flags;
    call.sender = sender;
    call.path = "/";
    call.interface = "local.test";
    call.member = "report";
    return encode(call, BodyWriter().string("hello"));
}

class DbusSessionTest : public ::testing::Test {
protected:
    void SetUp() override { connect(); }
    // A new bus socket (the last one closed first) and a session to it.
    void connect() {
        const std::string name = "dbus_session_test." + std::to_string(getpid());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        listener_ = platform::UniqueFd{socket(AF_UNIX, SOCK_STREAM, 0)};
        ASSERT_EQ(bind(listener_.get(), reinterpret_cast<sockaddr*>(&address),
                       socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())),
                  0);
        ASSERT_EQ(listen(listener_.get(), 1), 0);
        // Another transport first: skipped for the one we speak.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("tcp:host=localhost,port=1;unix:abstract=" + name + ",guid=0").c_str(), 1);
        session_ = DbusSession::open(MonotonicClock::now() + 1s);
        ASSERT_TRUE(session_);
        peer_ = platform::UniqueFd{accept(listener_.get(), nullptr, nullptr)};
        ASSERT_TRUE(peer_);
    }
    void answer(const std::string& bytes) {
        ASSERT_EQ(write(peer_.get(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // What the client wrote so far.
    std::string written() {
        std::string out;
        char buffer[4096];
        for (;;) {
            const ssize_t got = recv(peer_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (got <= 0) return out;
            out.append(buffer, std::size_t(got));
        }
    }
    // The messages the client wrote after its authentication.
    std::vector<Message> messagesWritten() {
        const std::string bytes = written();
        const auto begin = bytes.find("BEGIN\r\n");
        std::vector<Message> out;
        if (begin == std::string::npos) return out;
        std::string_view rest = std::string_view(bytes).substr(begin + 7);
        std::size_t size = 0;
        while (frameMessage(rest, size) == Framing::complete) {
            if (auto message = parseMessage(rest.substr(0, size))) out.push_back(std::move(*message));
            rest.remove_prefix(size);
        }
        return out;
    }
    static std::string greeting() { return "OK 0123456789abcdef\r\n" + returnFor(1, 1, BodyWriter().string(":1.7")); }

    platform::UniqueFd listener_, peer_;
    std::unique_ptr<DbusSession> session_;
};

TEST_F(DbusSessionTest, AuthenticatesAndCallsInOneWrite) {
    std::string uid;
    for (const char digit : std::to_string(getuid())) {
        static constexpr char kHex[] = "0123456789abcdef";
        uid += kHex[std::uint8_t(digit) >> 4];
        uid += kHex[std::uint8_t(digit) & 0xf];
    }
    answer(greeting() + returnFor(2, 2, BodyWriter().string(":1.9")));
    EXPECT_EQ(session_->nameOwner("org.kde.KWin", MonotonicClock::now() + 1s), ":1.9");
    EXPECT_EQ(session_->uniqueName(), ":1.7");
    const std::string bytes = written();
    const std::string expected = std::string(1, '\0') + "AUTH EXTERNAL " + uid + "\r\nBEGIN\r\n";
    ASSERT_EQ(bytes.substr(0, expected.size()), expected);
}

TEST_F(DbusSessionTest, CallsToUsAreAnsweredUnlessNoReplyIsWanted) {
    answer(greeting() + callFrom(":1.3", 5, kNoReplyExpected) + callFrom(":1.3", 6, 0));
    std::vector<std::string> senders;
    session_->serve("/", [&](const Message& call) {
        senders.push_back(call.sender + " " + BodyReader(call).readString().value_or("?"));
        return false;
    });
    EXPECT_TRUE(session_->processUntil(MonotonicClock::now() + 1s, [&] { return senders.size() == 2; }));
    EXPECT_EQ(senders, (std::vector<std::string>{":1.3 hello", ":1.3 hello"}));
    const auto messages = messagesWritten();
    ASSERT_EQ(messages.size(), 2u);  // Hello, then the one reply
    EXPECT_EQ(messages[0].member, "Hello");
    EXPECT_TRUE(messages[1].is(MessageType::methodReturn));
    EXPECT_EQ(messages[1].replySerial, 6u);
    EXPECT_EQ(messages[1].destination, ":1.3");
}

// The bus refuses us, or sends what cannot be read: the call fails at once,
// not at its deadline, and so does every call after it.
TEST_F(DbusSessionTest, RefusalOrMalformedMessageEndsTheSession) {
    std::string malformed = returnFor(2, 2, BodyWriter().string(":1.9"));
    malformed[0] = 'X';
    for (const std::string& answerBytes : {std::string("REJECTED EXTERNAL\r\n"), greeting() + malformed}) {
        connect();
        answer(answerBytes);
        const auto start = MonotonicClock::now();
        EXPECT_FALSE(session_->nameOwner("org.kde.KWin", start + 2s));
        EXPECT_LT(MonotonicClock::now() - start, 1s);
        EXPECT_FALSE(session_->processIdOf(":1.9", MonotonicClock::now() + 2s));
    }
}

}  // namespace
