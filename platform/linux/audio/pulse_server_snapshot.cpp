// SPDX-License-Identifier: MIT
#include "pulse_server_snapshot.h"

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

}  // namespace

std::optional<ServerSnapshot> takeServerSnapshot(const std::string& socketPath, const protocol::Cookie& cookie,
                                                 const std::optional<std::string>& machineId, Clock::duration budget,
                                                 const std::function<bool()>& mayRetry,
                                                 const SnapshotOptions& options) {
    const auto deadline = Clock::now() + budget;
    const auto properties = ourClientProperties(machineId);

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
        if (outcome == Outcome::failed || (!retry && !mayRetry())) return std::nullopt;
        const auto left = deadline - Clock::now();
        if (left <= pause) return std::nullopt;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

}  // namespace platform::pulse
