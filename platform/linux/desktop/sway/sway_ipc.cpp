// SPDX-License-Identifier: MIT
#include "sway_ipc.h"

#include <cstring>

namespace platform {
namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::size_t kHeaderSize = sizeof kMagic + 2 * sizeof(std::uint32_t);
// No reply of a desktop's tree comes near this; a larger length is garbage.
constexpr std::uint32_t kMaxPayload = 64u << 20;

}  // namespace

std::optional<SwayIpc> SwayIpc::connect(const std::string& path, Deadline deadline) {
    UniqueFd socket = connectUnixSocket(path, deadline);
    if (!socket) return std::nullopt;
    return SwayIpc(std::move(socket));
}

std::optional<pid_t> SwayIpc::serverProcessId() const {
    return peerProcessId(socket_.get());
}

bool SwayIpc::send(Type type, std::string_view payload, Deadline deadline) {
    if (broken_ || payload.size() > kMaxPayload) return false;
    std::string message(kHeaderSize, '\0');
    const std::uint32_t length = std::uint32_t(payload.size());
    const std::uint32_t kind = type;
    std::memcpy(message.data(), kMagic, sizeof kMagic);
    std::memcpy(message.data() + sizeof kMagic, &length, sizeof length);  // the host's byte order
    std::memcpy(message.data() + sizeof kMagic + sizeof length, &kind, sizeof kind);
    message.append(payload);
    if (!writeAll(socket_.get(), message, deadline)) broken_ = true;
    return !broken_;
}

std::optional<SwayIpc::Message> SwayIpc::read(Deadline deadline) {
    if (broken_) return std::nullopt;
    char header[kHeaderSize];
    std::uint32_t length = 0;
    Message message;
    broken_ = true;
    if (!readExactly(socket_.get(), header, sizeof header, deadline)) return std::nullopt;
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return std::nullopt;
    std::memcpy(&length, header + sizeof kMagic, sizeof length);
    std::memcpy(&message.type, header + sizeof kMagic + sizeof length, sizeof message.type);
    if (length > kMaxPayload) return std::nullopt;
    message.payload.resize(length);
    if (!readExactly(socket_.get(), message.payload.data(), length, deadline)) return std::nullopt;
    broken_ = false;
    return message;
}

std::optional<std::string> SwayIpc::request(Type type, std::string_view payload, Deadline deadline) {
    if (!send(type, payload, deadline)) return std::nullopt;
    // Events may come first on a subscribed connection; the reply follows.
    while (auto message = read(deadline)) {
        if (message->type == type) return std::move(message->payload);
        if (!(message->type & kEventBit)) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace platform
