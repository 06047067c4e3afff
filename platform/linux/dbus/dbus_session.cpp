// SPDX-License-Identifier: MIT
#include "dbus_session.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "posix_poll.h"

namespace platform {

namespace {

using namespace std::chrono_literals;
// What is left to write when the session ends (a script to unload, say).
constexpr auto kClosingFlushTime = 200ms;
// The bus's answer to our authentication is one short line.
constexpr std::size_t kMaxAuthLine = 512;
// What one pass reads before the messages in it are handled.
constexpr std::size_t kMaxReadPerPass = 2 * dbus::kMaxMessageSize;

constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";

// A value of a bus address, its %XX escapes undone; none when one is broken.
std::optional<std::string> unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out.push_back(value[i]);
            continue;
        }
        if (value.size() - i < 3) return std::nullopt;
        char* end = nullptr;
        const std::string hex(value.substr(i + 1, 2));
        const long byte = std::strtol(hex.c_str(), &end, 16);
        if (end != hex.c_str() + 2) return std::nullopt;
        out.push_back(char(byte));
        i += 2;
    }
    return out;
}

// One address of the list: a Unix socket by path or abstract name; any
// other transport is not one we speak.
UniqueFd connectAddress(std::string_view entry, Deadline deadline) {
    constexpr std::string_view kUnix = "unix:";
    if (entry.substr(0, kUnix.size()) != kUnix) return UniqueFd{};
    entry.remove_prefix(kUnix.size());
    while (!entry.empty()) {
        const auto comma = entry.find(',');
        const std::string_view pair = entry.substr(0, comma);
        entry = comma == std::string_view::npos ? std::string_view{} : entry.substr(comma + 1);
        const auto equals = pair.find('=');
        if (equals == std::string_view::npos) return UniqueFd{};
        const std::string_view key = pair.substr(0, equals);
        const auto value = unescape(pair.substr(equals + 1));
        if (!value) return UniqueFd{};
        if (key == "path") return connectUnixSocket(*value, deadline);
        if (key == "abstract") return connectAbstractUnixSocket(*value, deadline);
    }
    return UniqueFd{};
}

// The user's bus: the addresses in DBUS_SESSION_BUS_ADDRESS, tried in turn,
// else the socket in the runtime folder.
UniqueFd connectSessionBus(Deadline deadline) {
    const char* addresses = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (addresses && *addresses) {
        std::string_view rest = addresses;
        while (!rest.empty()) {
            const auto semicolon = rest.find(';');
            if (auto fd = connectAddress(rest.substr(0, semicolon), deadline)) return fd;
            if (semicolon == std::string_view::npos) break;
            rest.remove_prefix(semicolon + 1);
        }
        return UniqueFd{};
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/') return UniqueFd{};
    return connectUnixSocket(std::string(runtime) + "/bus", deadline);
}

// EXTERNAL: the bus takes our uid from the kernel and checks it against this.
std::string authentication() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string uid;
    for (const char digit : std::to_string(getuid())) {
        uid.push_back(kHex[std::uint8_t(digit) >> 4]);
        uid.push_back(kHex[std::uint8_t(digit) & 0xf]);
    }
    return std::string(1, '\0') + "AUTH EXTERNAL " + uid + "\r\nBEGIN\r\n";
}

dbus::Message methodCall(const std::string& destination, const std::string& path, const std::string& interface,
                         const std::string& member) {
    dbus::Message message;
    message.type = std::uint8_t(dbus::MessageType::methodCall);
    message.destination = destination;
    message.path = path;
    message.interface = interface;
    message.member = member;
    return message;
}

}  // namespace

DbusSession::DbusSession(UniqueFd socket) : socket_(std::move(socket)) {}

std::unique_ptr<DbusSession> DbusSession::open(Deadline deadline) {
    auto fd = connectSessionBus(deadline);
    if (!fd) return nullptr;
    std::unique_ptr<DbusSession> session{new DbusSession(std::move(fd))};
    // The authentication, BEGIN and the greeting go at once, and the calls
    // started next behind them: the bus takes them in turn.
    session->output_ = authentication();
    session->helloSerial_ = session->queue(methodCall(kBusName, kBusPath, kBusName, "Hello"), {});
    session->writeSome();
    return session;
}

DbusSession::~DbusSession() {
    served_.clear();
    flush(MonotonicClock::now() + kClosingFlushTime);
}

std::uint32_t DbusSession::queue(dbus::Message header, const dbus::BodyWriter& arguments) {
    if (++serial_ == 0) ++serial_;
    header.serial = serial_;
    output_ += dbus::encode(header, arguments);
    return serial_;
}

void DbusSession::reply(const dbus::Message& call, dbus::Message header, const dbus::BodyWriter& arguments) {
    header.replySerial = call.serial;
    header.destination = call.sender;
    header.flags = dbus::kNoReplyExpected;
    queue(std::move(header), arguments);
}

void DbusSession::writeSome() {
    while (!broken_ && written_ < output_.size()) {
        const ssize_t sent =
            ::send(socket_.get(), output_.data() + written_, output_.size() - written_, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            written_ += std::size_t(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            breakOff();
            return;
        }
    }
    output_.clear();
    written_ = 0;
}

void DbusSession::readSome() {
    char buffer[64 * 1024];
    for (std::size_t total = 0; !broken_ && total < kMaxReadPerPass;) {
        const ssize_t got = ::recv(socket_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            input_.append(buffer, std::size_t(got));
            total += std::size_t(got);
            if (std::size_t(got) < sizeof buffer) return;
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            // Closed: what came before it is still handled.
            closed_ = true;
            return;
        }
    }
}

void DbusSession::breakOff() {
    broken_ = true;
    input_.clear();
    for (auto& [serial, weak] : pending_)
        if (const auto pending = weak.lock()) pending->done_ = true;
    pending_.clear();
}

bool DbusSession::dispatchOne() {
    if (broken_) return false;
    if (!authenticated_) {
        const auto end = input_.find("\r\n");
        if (end == std::string::npos) {
            if (input_.size() > kMaxAuthLine) breakOff();
            return false;
        }
        // Anything but OK (REJECTED, ERROR) is a bus that will not have us.
        if (input_.compare(0, 3, "OK ") != 0) {
            breakOff();
            return false;
        }
        authenticated_ = true;
        input_.erase(0, end + 2);
        return true;
    }
    std::size_t size = 0;
    switch (dbus::frameMessage(input_, size)) {
        case dbus::Framing::incomplete:
            return false;
        case dbus::Framing::malformed:
            breakOff();
            return false;
        case dbus::Framing::complete:
            break;
    }
    auto message = dbus::parseMessage(std::string_view(input_).substr(0, size));
    input_.erase(0, size);
    // A bus that sends what cannot be read is not one to go on with.
    if (!message) {
        breakOff();
        return false;
    }
    handle(std::move(*message));
    // A reply the call was given goes at once, as an answer() does.
    writeSome();
    return true;
}

void DbusSession::handle(dbus::Message message) {
    const bool isReturn = message.is(dbus::MessageType::methodReturn);
    if ((isReturn || message.is(dbus::MessageType::error)) && message.replySerial) {
        if (*message.replySerial == helloSerial_) {
            auto name = isReturn ? dbus::BodyReader(message).readString() : std::nullopt;
            if (!name || name->empty()) return breakOff();
            uniqueName_ = std::move(*name);
            return;
        }
        const auto found = pending_.find(*message.replySerial);
        if (found == pending_.end()) return;
        const auto pending = found->second.lock();
        pending_.erase(found);
        if (!pending) return;
        pending->done_ = true;
        if (isReturn) pending->reply_ = std::move(message);
        return;
    }
    if (!message.is(dbus::MessageType::methodCall)) return;  // signals: none asked for
    const auto served = served_.find(message.path);
    if (served == served_.end()) {
        if (message.expectsReply()) {
            dbus::Message error;
            error.type = std::uint8_t(dbus::MessageType::error);
            error.errorName = "org.freedesktop.DBus.Error.UnknownObject";
            reply(message, std::move(error), {});
        }
        return;
    }
    // A copy: the handler may serve another path, or this one anew.
    const auto handler = served->second;
    if (handler(message)) return;
    if (message.expectsReply()) {
        dbus::Message empty;
        empty.type = std::uint8_t(dbus::MessageType::methodReturn);
        reply(message, std::move(empty), {});
    }
}

void DbusSession::expire() {
    const auto now = MonotonicClock::now();
    std::erase_if(pending_, [&](const auto& entry) {
        const auto pending = entry.second.lock();
        if (!pending) return true;
        if (now < pending->deadline_) return false;
        pending->done_ = true;
        return true;
    });
}

bool DbusSession::flush(Deadline deadline) {
    for (;;) {
        writeSome();
        if (broken_) return false;
        if (written_ >= output_.size()) return true;
        if (MonotonicClock::now() >= deadline) return false;
        waitWritable(socket_.get(), deadline);
    }
}

bool DbusSession::send(const std::string& destination, const std::string& path, const std::string& interface,
                       const std::string& member, Deadline deadline, const dbus::BodyWriter& arguments) {
    if (broken_) return false;
    auto header = methodCall(destination, path, interface, member);
    header.flags = dbus::kNoReplyExpected;
    queue(std::move(header), arguments);
    return flush(deadline);
}

std::shared_ptr<DbusSession::Pending> DbusSession::start(const std::string& destination, const std::string& path,
                                                         const std::string& interface, const std::string& member,
                                                         Deadline deadline, const dbus::BodyWriter& arguments) {
    auto pending = std::make_shared<Pending>();
    pending->deadline_ = deadline;
    // A call out of time, or on a connection that is gone, is not sent.
    if (broken_ || MonotonicClock::now() >= deadline) {
        pending->done_ = true;
        return pending;
    }
    pending_[queue(methodCall(destination, path, interface, member), arguments)] = pending;
    writeSome();
    return pending;
}

std::optional<dbus::Message> DbusSession::reply(const std::shared_ptr<Pending>& pending, Deadline deadline) {
    if (!pending) return std::nullopt;
    processUntil(deadline, [&] { return pending->done_; });
    return std::move(pending->reply_);
}

std::optional<dbus::Message> DbusSession::call(const std::string& destination, const std::string& path,
                                               const std::string& interface, const std::string& member,
                                               Deadline deadline, const dbus::BodyWriter& arguments) {
    return reply(start(destination, path, interface, member, deadline, arguments), deadline);
}

std::optional<std::string> DbusSession::nameOwner(const std::string& name, Deadline deadline) {
    const auto reply = call(kBusName, kBusPath, kBusName, "GetNameOwner", deadline, dbus::BodyWriter().string(name));
    if (!reply) return std::nullopt;
    return dbus::BodyReader(*reply).readString();
}

std::optional<pid_t> DbusSession::processIdOf(const std::string& name, Deadline deadline) {
    const auto reply =
        call(kBusName, kBusPath, kBusName, "GetConnectionUnixProcessID", deadline, dbus::BodyWriter().string(name));
    if (!reply) return std::nullopt;
    const auto pid = dbus::BodyReader(*reply).readUint32();
    if (!pid || *pid == 0 || *pid > 0x7FFFFFFFu) return std::nullopt;
    return pid_t(*pid);
}

void DbusSession::serve(const std::string& path, std::function<bool(const dbus::Message&)> handler) {
    served_[path] = std::move(handler);
}

bool DbusSession::answer(const dbus::Message& call, const std::string& text) {
    if (broken_) return false;
    if (!call.expectsReply()) return true;
    dbus::Message header;
    header.type = std::uint8_t(dbus::MessageType::methodReturn);
    reply(call, std::move(header), dbus::BodyWriter().string(text));
    writeSome();
    return !broken_;
}

bool DbusSession::processUntil(Deadline deadline, const std::function<bool()>& done) {
    writeSome();
    readSome();
    for (;;) {
        if (done()) return true;
        if (dispatchOne()) continue;
        expire();
        if (done()) return true;
        if (broken_ || closed_ || MonotonicClock::now() >= deadline) return done();
        Deadline end = deadline;
        for (const auto& [serial, weak] : pending_)
            if (const auto pending = weak.lock()) end = std::min(end, pending->deadline_);
        const short events = short(POLLIN | (written_ < output_.size() ? POLLOUT : 0));
        waitForEvents(socket_.get(), events, end);
        writeSome();
        readSome();
    }
}

}  // namespace platform
