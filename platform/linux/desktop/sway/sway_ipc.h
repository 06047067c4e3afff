// SPDX-License-Identifier: MIT
#pragma once
// One connection to sway's IPC socket (the i3-compatible protocol: "i3-ipc",
// payload length, message type, payload), with every wait bounded.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "posix_unix_socket.h"

namespace platform {

class SwayIpc {
public:
    enum Type : std::uint32_t { runCommand = 0, subscribe = 2, getTree = 4, getSeats = 101 };
    // Events carry their type with the high bit set.
    static constexpr std::uint32_t kEventBit = 0x80000000u;

    struct Message {
        std::uint32_t type = 0;
        std::string payload;
    };

    // Connected to the socket at `path` before `deadline`, or nothing.
    static std::optional<SwayIpc> connect(const std::string& path, Deadline deadline);

    // The process serving the socket, as the kernel knows it.
    std::optional<pid_t> serverProcessId() const;
    int fd() const { return socket_.get(); }

    // Sends a request and reads its reply; nothing on failure or at the deadline.
    std::optional<std::string> request(Type type, std::string_view payload, Deadline deadline);
    // Reads the next message, a reply or an event.
    std::optional<Message> read(Deadline deadline);

private:
    explicit SwayIpc(UniqueFd socket) : socket_(std::move(socket)) {}
    bool send(Type type, std::string_view payload, Deadline deadline);
    UniqueFd socket_;
    bool broken_ = false;  // a message cut short leaves the stream unusable
};

}  // namespace platform
