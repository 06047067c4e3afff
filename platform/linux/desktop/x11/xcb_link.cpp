// SPDX-License-Identifier: MIT
#include "xcb_link.h"

#include <xcb/res.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "posix_poll.h"
#include "xcb_bounded_connect.h"

namespace platform {

std::unique_ptr<XcbLink> XcbLink::open(const MonotonicClock::time_point& limit,
                                       std::initializer_list<xcb_extension_t*> extensions, std::span<const Atom> atoms,
                                       const char* display) {
    std::unique_ptr<XcbLink> link(new XcbLink(limit));
    if (!link->connect(display)) return nullptr;
    for (xcb_extension_t* extension : extensions) xcb_prefetch_extension_data(link->xcb_, extension);
    if (extensions.size() > 0) link->extensionsMarker_ = xcb_get_input_focus(link->xcb_);
    for (const Atom atom : atoms)
        if (!link->atomCookies_[atom])
            link->atomCookies_[atom] = xcb_intern_atom(link->xcb_, 0, std::strlen(kAtomNames[atom]), kAtomNames[atom]);
    xcb_flush(link->xcb_);
    return link;
}

XcbLink::~XcbLink() {
    if (xcb_) xcb_disconnect(xcb_);
}

bool XcbLink::connect(const char* display) {
    int screenNumber = 0;
    xcb_ = connectBefore(limit_, &screenNumber, display);
    if (!xcb_) return false;
    fd_ = xcb_get_file_descriptor(xcb_);
    const xcb_setup_t* setup = xcb_get_setup(xcb_);
    resourceIdMask_ = setup->resource_id_mask;
    resourceIdBase_ = setup->resource_id_base;
    auto screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return false;
    root_ = screens.data->root;
    return true;
}

xcb_atom_t XcbLink::atom(Atom atom) {
    if (auto& cookie = atomCookies_[atom]) {
        const auto reply = await<xcb_intern_atom_reply_t>(*cookie);
        cookie.reset();
        if (reply) atoms_[atom] = reply->atom;
    }
    return atoms_[atom];
}

const xcb_query_extension_reply_t* XcbLink::extension(xcb_extension_t* extension) {
    // xcb would wait for the extension's reply without a bound: it is asked
    // for only once a reply sent after it is in.
    if (extensionsMarker_) {
        await<xcb_get_input_focus_reply_t>(*extensionsMarker_);
        extensionsMarker_.reset();
    }
    if (failed_) return nullptr;
    const xcb_query_extension_reply_t* reply = xcb_get_extension_data(xcb_, extension);
    return reply && reply->present ? reply : nullptr;
}

std::optional<XcbLink::ClientPidsCookie> XcbLink::askClientPids(const std::vector<xcb_window_t>& windows) {
    if (!extension(&xcb_res_id)) return std::nullopt;
    // A request well below the core protocol's largest, whatever the count.
    constexpr std::size_t kSpecsPerRequest = 4096;
    ClientPidsCookie cookie;
    if (windows.empty()) {
        const xcb_res_client_id_spec_t everyClient{0, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        cookie.requests.push_back(xcb_res_query_client_ids(xcb_, 1, &everyClient));
        return cookie;
    }
    std::vector<xcb_res_client_id_spec_t> specs;
    for (std::size_t start = 0; start < windows.size(); start += kSpecsPerRequest) {
        specs.clear();
        for (std::size_t i = start; i < std::min(windows.size(), start + kSpecsPerRequest); ++i)
            specs.push_back({windows[i], XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID});
        cookie.requests.push_back(xcb_res_query_client_ids(xcb_, std::uint32_t(specs.size()), specs.data()));
    }
    return cookie;
}

std::optional<ClientPidTable> XcbLink::awaitClientPids(const ClientPidsCookie& cookie) {
    ClientPidTable table(resourceIdMask_);
    bool answered = false;
    for (const auto& request : cookie.requests) {
        const auto reply = await<xcb_res_query_client_ids_reply_t>(request);
        if (reply) answered = true;
        table.add(reply.get());
    }
    if (failed_ || !answered) return std::nullopt;
    return table;
}
xcb_get_property_cookie_t XcbLink::askProperty(xcb_window_t window, Atom atom, xcb_atom_t type, std::uint32_t length) {
    return xcb_get_property(xcb_, 0, window, this->atom(atom), type, 0, length);
}

bool XcbLink::waitForInput(MonotonicClock::time_point until) {
    if (failed_) return false;
    xcb_flush(xcb_);
    if (xcb_connection_has_error(xcb_)) return false;
    if (MonotonicClock::now() >= until) return false;
    waitReadable(fd_, until);
    return true;
}

void* XcbLink::awaitReply(unsigned int sequence) {
    if (failed_) return nullptr;
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // A reply that is in already needs nothing sent: what is queued
        // goes out only when we are about to wait, in one write.
        if (xcb_poll_for_reply(xcb_, sequence, &reply, &error)) {
            std::free(error);  // an X error: no such window, for one
            // A broken connection answers at once, with nothing.
            if (!reply && xcb_connection_has_error(xcb_)) failed_ = true;
            return reply;
        }
        if (!waitForInput(limit_)) {
            failed_ = true;
            return nullptr;
        }
    }
}

bool insideReply(const void* reply, std::size_t size, const void* at, std::size_t bytes) {
    const auto* begin = static_cast<const char*>(reply);
    const auto* from = static_cast<const char*>(at);
    return from >= begin && std::size_t(from - begin) <= size && bytes <= size - std::size_t(from - begin);
}

std::vector<std::uint32_t> propertyWords(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32) return {};
    const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    const std::size_t count = reply->value_len;
    if (!insideReply(reply, replySize(reply), first, count * 4)) return {};
    return {first, first + count};
}

std::vector<xcb_window_t> treeChildren(const xcb_query_tree_reply_t* reply) {
    if (!reply) return {};
    const xcb_window_t* first = xcb_query_tree_children(reply);
    const std::size_t count = reply->children_len;
    if (!insideReply(reply, replySize(reply), first, count * sizeof *first)) return {};
    return {first, first + count};
}

std::vector<ClientPid> clientPids(const xcb_res_query_client_ids_reply_t* reply) {
    std::vector<ClientPid> found;
    if (!reply) return found;
    const std::size_t size = replySize(reply);
    const auto* at = reinterpret_cast<const char*>(reply) + sizeof *reply;
    for (std::uint32_t i = 0; i < reply->num_ids; ++i) {
        xcb_res_client_id_value_t value;
        if (!insideReply(reply, size, at, sizeof value)) break;
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
        const std::size_t bytes = value.length;  // in bytes, a whole number of words
        if (bytes % 4 != 0 || !insideReply(reply, size, at, bytes)) break;
        if ((value.spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && bytes >= 4) {
            std::uint32_t pid = 0;
            std::memcpy(&pid, at, sizeof pid);
            if (pid > 0 && pid <= 0x7FFFFFFFu) found.push_back({value.spec.client, std::int32_t(pid)});
        }
        at += bytes;
    }
    return found;
}

void ClientPidTable::add(const xcb_res_query_client_ids_reply_t* reply) {
    for (const ClientPid& id : clientPids(reply)) pids_[ewmh::clientOf(id.client, resourceIdMask_)] = id.pid;
}

std::optional<std::int32_t> ClientPidTable::pidOf(std::uint32_t window) const {
    const auto found = pids_.find(ewmh::clientOf(window, resourceIdMask_));
    if (found == pids_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::uint32_t> firstPropertyWord(const xcb_get_property_reply_t* reply) {
    const auto values = propertyWords(reply);
    if (values.empty()) return std::nullopt;
    return values.front();
}

}  // namespace platform
