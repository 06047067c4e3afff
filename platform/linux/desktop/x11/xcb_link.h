// SPDX-License-Identifier: MIT
#pragma once
// One connection to the X server whose every wait ends by the run's limit:
// requests are sent, then the descriptor is polled with the time left for
// their replies. Once the limit passes or the connection breaks, that reply
// and every later one read as nothing.
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "run_loop.h"
#include "xcb_atoms.h"

namespace platform {

template <typename T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter<T>>;

class XcbLink {
public:
    // Connects and interns the atoms; null when the server cannot be
    // reached in time. `limit` is read at every wait, so moving it counts.
    // `display` names the X server, DISPLAY's when null.
    static std::unique_ptr<XcbLink> open(const MonotonicClock::time_point& limit, const char* display = nullptr);
    ~XcbLink();
    XcbLink(const XcbLink&) = delete;
    XcbLink& operator=(const XcbLink&) = delete;

    xcb_connection_t* connection() const { return xcb_; }
    xcb_window_t root() const { return root_; }
    std::uint32_t resourceIdMask() const { return resourceIdMask_; }
    xcb_atom_t atom(Atom atom) const { return atoms_[atom]; }
    // True once a wait ran out or the connection broke: nothing more is asked.
    bool failed() const { return failed_; }

    template <typename T, typename Cookie>
    XcbReply<T> await(Cookie cookie) {
        return XcbReply<T>(static_cast<T*>(awaitReply(cookie.sequence)));
    }
    xcb_get_property_cookie_t askProperty(xcb_window_t window, Atom atom, xcb_atom_t type, std::uint32_t length = 1);
    XcbReply<xcb_get_property_reply_t> awaitProperty(xcb_get_property_cookie_t cookie) {
        return await<xcb_get_property_reply_t>(cookie);
    }
    // Whether the X Resource extension is there (its presence was asked at connect time).
    bool hasResourceExtension();

    // Hands each event that has arrived to `handle`.
    template <typename Handler>
    void drainEvents(Handler&& handle) {
        while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(xcb_)}) handle(*event);
    }
    // Sends what is queued and waits until something arrives or `until` passes
    // (never past the limit); false once either has passed or the connection broke.
    bool waitForInput(MonotonicClock::time_point until);

private:
    explicit XcbLink(const MonotonicClock::time_point& limit) : limit_(limit) {}
    bool connect(const char* display);
    void* awaitReply(unsigned int sequence);

    const MonotonicClock::time_point& limit_;
    xcb_connection_t* xcb_ = nullptr;
    int fd_ = -1;
    xcb_window_t root_ = XCB_NONE;
    std::uint32_t resourceIdMask_ = 0;
    std::array<xcb_atom_t, kAtomCount> atoms_{};
    bool failed_ = false;
};

// The lengths a reply gives are checked against the reply's own size (its
// 32-byte header and `length` words): a reply that claims more holds nothing.
constexpr std::size_t kReplyHeaderSize = 32;
template <typename Reply>
std::size_t replySize(const Reply* reply) {
    return kReplyHeaderSize + std::size_t(reply->length) * 4;
}
// True when `bytes` bytes at `at` lie inside the `size` bytes of `reply`.
bool insideReply(const void* reply, std::size_t size, const void* at, std::size_t bytes);

// The 32-bit values of a property reply; empty when it has none of that format.
std::vector<std::uint32_t> propertyWords(const xcb_get_property_reply_t* reply);
// The children of a query-tree reply, bottom to top.
std::vector<xcb_window_t> treeChildren(const xcb_query_tree_reply_t* reply);
// The (client, pid) pairs of an X Resource client-ids reply.
struct ClientPid {
    std::uint32_t client;  // the id the query named: a window or resource of the client, 0 for every client
    std::int32_t pid;
};
std::vector<ClientPid> clientPids(const xcb_res_query_client_ids_reply_t* reply);
std::optional<std::uint32_t> firstPropertyWord(const xcb_get_property_reply_t* reply);

}  // namespace platform
