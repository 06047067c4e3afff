// SPDX-License-Identifier: MIT
// sway's IPC framing against a peer of the test's own on a real Unix socket:
// replies read past events and the answers to requests sent without
// waiting, and a peer out of step, cut short or silent gives nothing.
#include "sway_ipc.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace std::chrono_literals;
using platform::MonotonicClock;
using platform::SwayIpc;

std::string frame(std::uint32_t type, std::string_view payload, std::string_view magic = "i3-ipc") {
    std::string bytes(magic);
    const std::uint32_t length = std::uint32_t(payload.size());
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
    bytes.append(payload);
    return bytes;
}

constexpr std::uint32_t kWindowEvent = SwayIpc::kEventBit | 3;

class SwayIpcTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/sway_ipc_test.XXXXXX";
        ASSERT_TRUE(mkdtemp(folder));
        folder_ = folder;
        path_ = folder_ + "/ipc.sock";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        listener_ = platform::UniqueFd{socket(AF_UNIX, SOCK_STREAM, 0)};
        ASSERT_EQ(bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(listener_.get(), 1), 0);
        auto ipc = SwayIpc::connect(path_, MonotonicClock::now() + 1s);
        ASSERT_TRUE(ipc);
        ipc_.emplace(std::move(*ipc));
        peer_ = platform::UniqueFd{accept(listener_.get(), nullptr, nullptr)};
        ASSERT_TRUE(peer_);
    }
    void TearDown() override {
        unlink(path_.c_str());
        rmdir(folder_.c_str());
    }
    // The peer's answers, all sent at once.
    void answer(const std::string& bytes) {
        ASSERT_EQ(write(peer_.get(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // What the client has sent so far.
    std::string received() {
        std::string bytes(4096, '\0');
        const ssize_t got = recv(peer_.get(), bytes.data(), bytes.size(), MSG_DONTWAIT);
        bytes.resize(got > 0 ? std::size_t(got) : 0);
        return bytes;
    }
    static platform::Deadline soon() { return MonotonicClock::now() + 200ms; }

    std::string folder_, path_;
    platform::UniqueFd listener_, peer_;
    std::optional<SwayIpc> ipc_;
};

TEST_F(SwayIpcTest, AReplyIsReadPastEventsAndTheAnswersOwedToPostedRequests) {
    ASSERT_TRUE(ipc_->post(SwayIpc::runCommand, "[con_id=5] focus", soon()));
    ASSERT_TRUE(ipc_->post(SwayIpc::subscribe, R"(["window"])", soon()));
    answer(frame(kWindowEvent, R"({"change": "focus"})") + frame(SwayIpc::runCommand, R"([{"success": true}])") +
           frame(SwayIpc::subscribe, R"({"success": true})") + frame(kWindowEvent, "{}") +
           frame(SwayIpc::getSeats, R"([{"focus": 5}])"));
    EXPECT_EQ(ipc_->request(SwayIpc::getSeats, {}, soon()), R"([{"focus": 5}])");
    // Sent in order, the seats' question without waiting for the command's answer.
    EXPECT_EQ(received(), frame(SwayIpc::runCommand, "[con_id=5] focus") + frame(SwayIpc::subscribe, R"(["window"])") +
                              frame(SwayIpc::getSeats, ""));
    EXPECT_TRUE(ipc_->usable());
    // Nothing is owed any more: the next reply is the next request's.
    answer(frame(SwayIpc::getTree, "{}"));
    EXPECT_EQ(ipc_->request(SwayIpc::getTree, {}, soon()), "{}");
}

TEST_F(SwayIpcTest, APeerOutOfStepOrCutShortGivesNothingAndTheConnectionIsDone) {
    const struct {
        const char* name;
        bool post;  // a command posted first, whose answer is owed
        std::string answers;
    } cases[] = {
        {"a reply of another type", false, frame(SwayIpc::getTree, "{}")},
        {"the owed answer of another type", true, frame(SwayIpc::getTree, "{}") + frame(SwayIpc::getSeats, "[]")},
        {"no magic", false, frame(SwayIpc::getSeats, "[]", "i3-ipx")},
        {"a length past any tree", false,
         frame(SwayIpc::getSeats, "").substr(0, 6) + std::string("\xff\xff\xff\x7f", 4) + std::string("\x65\0\0\0", 4)},
        {"a payload cut short", false, frame(SwayIpc::getSeats, "[1, 2, 3]").substr(0, 18)},
        {"silence", false, ""},
    };
    for (const auto& c : cases) {
        if (&c != cases) {  // a fresh connection for each case
            TearDown();
            SetUp();
        }
        if (c.post) {
            ASSERT_TRUE(ipc_->post(SwayIpc::runCommand, "nop", soon()));
        }
        if (!c.answers.empty()) answer(c.answers);
        const auto start = MonotonicClock::now();
        EXPECT_EQ(ipc_->request(SwayIpc::getSeats, {}, soon()), std::nullopt) << c.name;
        EXPECT_LT(MonotonicClock::now() - start, 1s) << c.name;
        EXPECT_FALSE(ipc_->usable()) << c.name;
        EXPECT_EQ(ipc_->request(SwayIpc::getSeats, {}, soon()), std::nullopt) << c.name;
    }
}

TEST_F(SwayIpcTest, AStreamedReplyMustBeReadToItsEnd) {
    const std::string tree = R"({"id": 1, "nodes": []})";
    const auto readWhole = [](platform::sway::JsonSource& source) {
        platform::sway::JsonReader reader(source);
        reader.skip();
        return reader.finish();
    };
    answer(frame(SwayIpc::getTree, tree) + frame(SwayIpc::getTree, tree + " x") + frame(SwayIpc::getTree, tree));
    EXPECT_TRUE(ipc_->request(SwayIpc::getTree, {}, soon(), readWhole));
    EXPECT_TRUE(ipc_->usable());
    // Trailing garbage is malformed, but the payload was read to its end: the stream is intact.
    EXPECT_FALSE(ipc_->request(SwayIpc::getTree, {}, soon(), readWhole));
    EXPECT_TRUE(ipc_->usable());
    // A reader that stops early leaves the rest of the payload on the stream.
    EXPECT_FALSE(ipc_->request(SwayIpc::getTree, {}, soon(), [](platform::sway::JsonSource& source) {
        char first;
        return source.read(&first, 1) == 1;
    }));
    EXPECT_FALSE(ipc_->usable());
}

}  // namespace
