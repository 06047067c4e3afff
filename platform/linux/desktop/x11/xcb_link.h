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
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "ewmh_window_rules.h"
#include "run_loop.h"
#include "xcb_atoms.h"

namespace platform {

template <typename T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter<T>>;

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
    std::uint32_t client;  // the client's id base (its resources' ids without the resource bits)
    std::int32_t pid;
};
std::vector<ClientPid> clientPids(const xcb_res_query_client_ids_reply_t* reply);

// The pids of X clients, looked up by any window or resource of theirs.
class ClientPidTable {
public:
    explicit ClientPidTable(std::uint32_t resourceIdMask) : resourceIdMask_(resourceIdMask) {}
    void add(const xcb_res_query_client_ids_reply_t* reply);
    std::optional<std::int32_t> pidOf(std::uint32_t window) const;

private:
    std::uint32_t resourceIdMask_;
    std::unordered_map<std::uint32_t, std::int32_t> pids_;
};
std::optional<std::uint32_t> firstPropertyWord(const xcb_get_property_reply_t* reply);

class XcbLink {
public:
    // Connects, then sends without waiting the questions of `extensions`
    // and `atoms`, so that they come back with the first replies the caller
    // waits for; null when the server cannot be reached in time. `limit` is
    // read at every wait, so moving it counts. `display` names the X server,
    // DISPLAY's when null.
    static std::unique_ptr<XcbLink> open(const MonotonicClock::time_point& limit,
                                         std::initializer_list<xcb_extension_t*> extensions = {},
                                         std::span<const Atom> atoms = {}, const char* display = nullptr);
    ~XcbLink();
    XcbLink(const XcbLink&) = delete;
    XcbLink& operator=(const XcbLink&) = delete;

    xcb_connection_t* connection() const { return xcb_; }
    xcb_window_t root() const { return root_; }
    std::uint32_t resourceIdMask() const { return resourceIdMask_; }
    // The id base of our own client: the windows we create have it.
    std::uint32_t resourceIdBase() const { return resourceIdBase_; }
    // An atom asked at open; its answer waited for on first use (XCB_NONE
    // when it did not come, or was not asked).
    xcb_atom_t atom(Atom atom);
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
    // The server's reply about an extension asked at open (null when absent
    // or unanswered); waits at most for the replies sent before it.
    const xcb_query_extension_reply_t* extension(xcb_extension_t* extension);

    // The pids of the X clients that created `windows`, every client's when
    // empty, as the server knows them from each client's socket: asked in
    // one request (X Resource 1.2; an older one answers with an error).
    struct ClientPidsCookie {
        std::vector<xcb_res_query_client_ids_cookie_t> requests;
    };
    std::optional<ClientPidsCookie> askClientPids(const std::vector<xcb_window_t>& windows);
    // Each client's pid by its id base (see ClientPidTable::pidOf); nothing
    // when the server did not answer in time.
    std::optional<ClientPidTable> awaitClientPids(const ClientPidsCookie& cookie);

    // Hands each event that has arrived to `handle`.
    template <typename Handler>
    void drainEvents(Handler&& handle) {
        while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(xcb_)}) handle(*event);
    }
    // Sends what is queued and waits until something arrives or `until`
    // passes, as the caller bounds it (a reply's wait by the limit, a slice
    // of the run loop by its own end); false once it has passed or the
    // connection broke.
    bool waitForInput(MonotonicClock::time_point until);
    // The run's limit, which every wait of the link's ends by.
    MonotonicClock::time_point limit() const { return limit_; }

private:
    explicit XcbLink(const MonotonicClock::time_point& limit) : limit_(limit) {}
    bool connect(const char* display);
    void* awaitReply(unsigned int sequence);

    const MonotonicClock::time_point& limit_;
    xcb_connection_t* xcb_ = nullptr;
    int fd_ = -1;
    xcb_window_t root_ = XCB_NONE;
    std::uint32_t resourceIdMask_ = 0, resourceIdBase_ = 0;
    std::array<xcb_atom_t, kAtomCount> atoms_{};
    std::array<std::optional<xcb_intern_atom_cookie_t>, kAtomCount> atomCookies_{};
    // Sent after the extensions' questions: once its reply is in, theirs are too.
    std::optional<xcb_get_input_focus_cookie_t> extensionsMarker_;
    bool failed_ = false;
};

}  // namespace platform
