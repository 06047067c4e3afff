// SPDX-License-Identifier: MIT
#pragma once
// One connection to sway's IPC socket (the i3-compatible protocol: "i3-ipc",
// payload length, message type, payload), with every wait bounded.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "posix_unix_socket.h"
#include "sway_json.h"

namespace platform {

class SwayIpc {
public:
    enum Type : std::uint32_t { runCommand = 0, subscribe = 2, getTree = 4, getSeats = 101 };
    // Events carry their type with the high bit set.
    static constexpr std::uint32_t kEventBit = 0x80000000u;

    // Connected to the socket at `path` before `deadline`, or nothing.
    static std::optional<SwayIpc> connect(const std::string& path, Deadline deadline);

    // The process serving the socket, as the kernel knows it.
    std::optional<pid_t> serverProcessId() const;
    int fd() const { return socket_.get(); }
    // False once a message was cut short or out of step: nothing more is read.
    bool usable() const { return !broken_; }

    // Sends a request and reads its reply; nothing on failure or at the deadline.
    std::optional<std::string> request(Type type, std::string_view payload, Deadline deadline);
    // The same, with the reply's payload handed to `read` as a stream while it
    // arrives, so that a large reply is never held whole; false when there is
    // no reply or `read` fails or leaves part of it unread.
    bool request(Type type, std::string_view payload, Deadline deadline,
                 const std::function<bool(sway::JsonSource&)>& read);
    // Sends a request without waiting for its reply, which the next request
    // reads past, unseen (sway answers in order). Events are read past too.
    bool post(Type type, std::string_view payload, Deadline deadline);

private:
    explicit SwayIpc(UniqueFd socket) : socket_(std::move(socket)) {}
    bool send(Type type, std::string_view payload, Deadline deadline);
    // The payload length of the reply to `type`, once the messages before it are read.
    std::optional<std::uint32_t> awaitReply(Type type, Deadline deadline);
    bool discard(std::uint32_t length, Deadline deadline);

    UniqueFd socket_;
    std::vector<std::uint32_t> owed_;  // the types of posted requests not yet answered, oldest first
    bool broken_ = false;              // a message cut short leaves the stream unusable
};

}  // namespace platform
