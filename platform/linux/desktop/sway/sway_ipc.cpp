// SPDX-License-Identifier: MIT
#include "sway_ipc.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::size_t kHeaderSize = sizeof kMagic + 2 * sizeof(std::uint32_t);
// No reply of a desktop's tree comes near this; a larger length is garbage.
constexpr std::uint32_t kMaxPayload = 64u << 20;

// One payload read from the socket piece by piece, never past its end.
class PayloadStream final : public sway::JsonSource {
public:
    PayloadStream(int fd, std::uint32_t length, Deadline deadline) : fd_(fd), left_(length), deadline_(deadline) {}
    std::size_t read(char* buffer, std::size_t capacity) override {
        const std::size_t size = std::min<std::size_t>(capacity, left_);
        if (size == 0 || failed_) return 0;
        if (!readExactly(fd_, buffer, size, deadline_)) {
            failed_ = true;
            return 0;
        }
        left_ -= size;
        return size;
    }
    bool complete() const { return left_ == 0 && !failed_; }

private:
    int fd_;
    std::size_t left_;
    Deadline deadline_;
    bool failed_ = false;
};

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

bool SwayIpc::post(Type type, std::string_view payload, Deadline deadline) {
    if (!send(type, payload, deadline)) return false;
    owed_.push_back(type);
    return true;
}

bool SwayIpc::discard(std::uint32_t length, Deadline deadline) {
    char scratch[4096];
    while (length > 0) {
        const std::uint32_t size = std::min<std::uint32_t>(length, sizeof scratch);
        if (!readExactly(socket_.get(), scratch, size, deadline)) return false;
        length -= size;
    }
    return true;
}

std::optional<std::uint32_t> SwayIpc::awaitReply(Type type, Deadline deadline) {
    while (!broken_) {
        char header[kHeaderSize];
        std::uint32_t length = 0, kind = 0;
        broken_ = true;
        if (!readExactly(socket_.get(), header, sizeof header, deadline)) return std::nullopt;
        if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return std::nullopt;
        std::memcpy(&length, header + sizeof kMagic, sizeof length);
        std::memcpy(&kind, header + sizeof kMagic + sizeof length, sizeof kind);
        if (length > kMaxPayload) return std::nullopt;
        const bool event = kind & kEventBit;
        if (!event && owed_.empty()) {
            // The reply to this request, or a stream out of step.
            if (kind != type) return std::nullopt;
            broken_ = false;
            return length;
        }
        if (!event) {
            if (kind != owed_.front()) return std::nullopt;
            owed_.erase(owed_.begin());
        }
        if (!discard(length, deadline)) return std::nullopt;
        broken_ = false;
    }
    return std::nullopt;
}

std::optional<std::string> SwayIpc::request(Type type, std::string_view payload, Deadline deadline) {
    if (!send(type, payload, deadline)) return std::nullopt;
    const auto length = awaitReply(type, deadline);
    if (!length) return std::nullopt;
    std::string reply(*length, '\0');
    if (!readExactly(socket_.get(), reply.data(), reply.size(), deadline)) {
        broken_ = true;
        return std::nullopt;
    }
    return reply;
}

bool SwayIpc::request(Type type, std::string_view payload, Deadline deadline,
                      const std::function<bool(sway::JsonSource&)>& read) {
    if (!send(type, payload, deadline)) return false;
    const auto length = awaitReply(type, deadline);
    if (!length) return false;
    PayloadStream stream(socket_.get(), *length, deadline);
    const bool parsed = read(stream);
    if (!stream.complete()) broken_ = true;
    return parsed && !broken_;
}

}  // namespace platform
