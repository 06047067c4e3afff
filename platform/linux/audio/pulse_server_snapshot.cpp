// SPDX-License-Identifier: MIT
#include "pulse_server_snapshot.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <thread>

#include "posix_unix_socket.h"
#include "pulse_protocol_conversation.h"
#include "pulse_protocol_socket.h"

namespace platform::pulse {
namespace {

using Clock = std::chrono::steady_clock;
using protocol::Conversation;

// What our client tells the server about itself: enough for a server's own
// listing to name it, nothing a rule of ours reads (ours is told by index).
Properties ourClientProperties(const std::optional<std::string>& machineId) {
    Properties properties{{"application.name", "micprobe"},
                          {"application.process.id", std::to_string(getpid())},
                          {"application.process.binary", "micprobe"}};
    if (machineId) properties.emplace("application.process.machine_id", *machineId);
    return properties;
}

enum class Outcome { ready, refused, failed };

// Whether a server accepts at a network address before the deadline: a
// numeric one, or the loopback addresses of "localhost", of the families
// its prefix allows. None where the host is a name we would have to resolve.
std::optional<bool> acceptsAtNetworkAddress(const ServerAddress& address, Clock::time_point deadline) {
    const bool localhost = address.host == "localhost";
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(address.port);
    ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in6 ipv6{};
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = htons(address.port);
    ipv6.sin6_addr = in6addr_loopback;
    const bool isIpv4 = localhost || inet_pton(AF_INET, address.host.c_str(), &ipv4.sin_addr) == 1;
    const bool isIpv6 = localhost || inet_pton(AF_INET6, address.host.c_str(), &ipv6.sin6_addr) == 1;
    if (!isIpv4 && !isIpv6) return std::nullopt;
    if (isIpv4 && address.ipv4 &&
        connectSocket(AF_INET, reinterpret_cast<const sockaddr*>(&ipv4), sizeof ipv4, deadline))
        return true;
    if (isIpv6 && address.ipv6 &&
        connectSocket(AF_INET6, reinterpret_cast<const sockaddr*>(&ipv6), sizeof ipv6, deadline))
        return true;
    return false;
}

Outcome converse(const std::string& socketPath, Conversation& conversation, Clock::time_point deadline,
                 const std::function<bool()>& whileWaiting) {
    const UniqueFd socket = connectUnixSocket(socketPath, deadline);
    if (!socket) return Outcome::refused;
    // A server at its limit of clients accepts and hangs up at once.
    const auto closedOutcome = [&] { return conversation.answered() ? Outcome::failed : Outcome::refused; };
    if (!protocol::sendWithCredentials(socket.get(), conversation.opening(), deadline)) return closedOutcome();
    protocol::FrameAssembler frames;
    for (;;) {
        const auto received = protocol::receiveSome(socket.get(), frames, deadline, whileWaiting);
        if (received == protocol::Received::closed) return closedOutcome();
        if (received == protocol::Received::failed) return Outcome::failed;
        while (const auto frame = frames.next()) {
            const auto before = conversation.state();
            switch (conversation.take(*frame)) {
                case Conversation::State::failed:
                    return Outcome::failed;
                case Conversation::State::done:
                    return Outcome::ready;
                case Conversation::State::querying:
                    if (before == Conversation::State::opening &&
                        !writeAll(socket.get(), conversation.queries(), deadline))
                        return Outcome::failed;
                    break;
                case Conversation::State::opening:
                    break;
            }
        }
        if (frames.broken()) return Outcome::failed;
    }
}

// One local server, tried again while its refusal can pass.
std::optional<ServerSnapshot> snapshotAt(const std::string& socketPath, const protocol::Cookie& cookie,
                                         const Properties& properties, Clock::time_point deadline,
                                         const std::function<bool(const std::string&)>& mayRetry,
                                         const SnapshotOptions& options, bool& refused) {
    // A burst of callers can fill the server's short listen queue, or take
    // all the clients it serves at once; the refusal passes as soon as it
    // accepts again.
    auto pause = std::chrono::microseconds(500);
    for (bool retry = false;; retry = true) {
        Conversation conversation(cookie, properties, options.offeredVersion, options.allClientProperties);
        Outcome outcome = Outcome::failed;
        try {
            outcome = converse(socketPath, conversation, deadline, options.whileWaiting);
        } catch (const std::bad_alloc&) {
            // Lists longer than the memory we may have: no answer, not a crash.
            return std::nullopt;
        }
        if (outcome == Outcome::ready) return std::move(conversation.snapshot());
        refused = outcome == Outcome::refused && !retry;
        if (outcome == Outcome::failed || (!retry && !mayRetry(socketPath))) return std::nullopt;
        const auto left = deadline - Clock::now();
        if (left <= pause) return std::nullopt;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

}  // namespace

std::optional<AnsweredSnapshot> takeServerSnapshot(const std::vector<ServerAddress>& addresses,
                                                   const protocol::Cookie& cookie,
                                                   const std::optional<std::string>& machineId, Clock::duration budget,
                                                   const std::function<bool(const std::string&)>& mayRetry,
                                                   const SnapshotOptions& options) {
    const auto deadline = Clock::now() + budget;
    const auto properties = ourClientProperties(machineId);
    for (const ServerAddress& address : addresses) {
        if (Clock::now() >= deadline) return std::nullopt;
        if (!address.socketPath) {
            // The user's clients connect there when it accepts.
            const auto accepts = acceptsAtNetworkAddress(address, deadline);
            if (!accepts || *accepts) return std::nullopt;
            continue;
        }
        // Only a server that never accepted our connection passes us on, as
        // the library moves on only when connecting fails.
        bool refused = false;
        if (auto snapshot = snapshotAt(*address.socketPath, cookie, properties, deadline, mayRetry, options, refused))
            return AnsweredSnapshot{*address.socketPath, std::move(*snapshot)};
        if (!refused) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace platform::pulse
