// SPDX-License-Identifier: MIT
// The lengths inside X replies, checked against the replies' own sizes: a
// reply that claims more than it holds gives nothing beyond what it holds
// (under AddressSanitizer a read past its end fails the test).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "xcb_link.h"

namespace {

using platform::clientPids;
using platform::propertyWords;
using platform::treeChildren;

// A reply of exactly `words` words after its header, as xcb allocates it.
template <typename Reply>
std::vector<std::uint32_t> replyBuffer(std::uint32_t words, Reply*& reply) {
    std::vector<std::uint32_t> buffer(8 + words, 0);
    reply = reinterpret_cast<Reply*>(buffer.data());
    reply->response_type = 1;
    reply->length = words;
    return buffer;
}

TEST(XcbReplyBoundsTest, PropertyValuesStayInsideTheReply) {
    const struct {
        const char* name;
        std::uint32_t words, claimed;
        std::size_t expected;
    } cases[] = {
        {"as many as it holds", 3, 3, 3},
        {"fewer than it holds", 3, 2, 2},
        {"a 32-byte reply that claims 4096 words", 0, 4096, 0},
        {"one word more than it holds", 2, 3, 0},
        {"a count whose bytes overflow 32 bits", 1, 0x40000001u, 0},
    };
    for (const auto& c : cases) {
        xcb_get_property_reply_t* reply = nullptr;
        auto buffer = replyBuffer(c.words, reply);
        reply->format = 32;
        reply->value_len = c.claimed;
        for (std::uint32_t i = 0; i < c.words; ++i) buffer[8 + i] = 100 + i;
        const auto values = propertyWords(reply);
        EXPECT_EQ(values.size(), c.expected) << c.name;
        if (!values.empty()) {
            EXPECT_EQ(values.front(), 100u) << c.name;
        }
    }
}

TEST(XcbReplyBoundsTest, TreeChildrenStayInsideTheReply) {
    xcb_query_tree_reply_t* reply = nullptr;
    auto buffer = replyBuffer(2, reply);
    reply->children_len = 2;
    buffer[8] = 0x10, buffer[9] = 0x20;
    EXPECT_EQ(treeChildren(reply), (std::vector<xcb_window_t>{0x10, 0x20}));
    reply->children_len = 1000;
    EXPECT_TRUE(treeChildren(reply).empty());
}

// Each id is a 12-byte value header (client, mask, length in bytes) and its words.
TEST(XcbReplyBoundsTest, ClientIdsStopAtTheFirstThatDoesNotFit) {
    xcb_res_query_client_ids_reply_t* reply = nullptr;
    auto buffer = replyBuffer(4 + 3, reply);
    const std::uint32_t ids[] = {0x200000, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID, 4, 4242,
                                 0x400000, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID, 20};  // claims 5 words, has 0
    std::memcpy(buffer.data() + 8, ids, sizeof ids);
    reply->num_ids = 2;
    const auto pids = clientPids(reply);
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_EQ(pids[0].client, 0x200000u);
    EXPECT_EQ(pids[0].pid, 4242);

    reply->num_ids = 1000;  // more ids than the reply holds
    EXPECT_EQ(clientPids(reply).size(), 1u);
}

// Any window or resource of a client names it: the server answers with the
// client's id base, whatever id the question named.
TEST(XcbReplyBoundsTest, ClientPidsAreFoundByAnyIdOfTheClient) {
    xcb_res_query_client_ids_reply_t* reply = nullptr;
    auto buffer = replyBuffer(8, reply);
    const std::uint32_t ids[] = {0x200000, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID, 4, 4242,
                                 0x400000, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID, 4, 0};  // no pid: dropped
    std::memcpy(buffer.data() + 8, ids, sizeof ids);
    reply->num_ids = 2;
    platform::ClientPidTable table(0x1FFFFF);
    table.add(reply);
    table.add(nullptr);  // an unanswered question adds nothing
    const struct {
        std::uint32_t window;
        std::optional<std::int32_t> pid;
    } cases[] = {{0x200000, 4242}, {0x3FFFFF, 4242}, {0x400001, std::nullopt}, {0x600000, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(table.pidOf(c.window), c.pid) << std::hex << c.window;
}

}  // namespace
