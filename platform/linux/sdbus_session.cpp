// SPDX-License-Identifier: MIT
#include "sdbus_session.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace platform {

struct SdBusSession::Served {
    std::string path;
    std::function<void(sd_bus_message*)> handler;
    sd_bus_slot* slot = nullptr;
    ~Served() { sd_bus_slot_unref(slot); }

    static int onCall(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto* served = static_cast<Served*>(userdata);
        served->handler(message);
        if (!sd_bus_message_get_expect_reply(message)) return 1;
        sd_bus_reply_method_return(message, "");
        return 1;
    }
};

SdBusSession::SdBusSession(sd_bus* bus) : bus_(bus) {}

std::unique_ptr<SdBusSession> SdBusSession::open(Deadline deadline) {
    sd_bus* bus = nullptr;
    // Connects without blocking; the authentication and the bus's greeting
    // follow in waitOnce() below, each bounded.
    if (sd_bus_open_user(&bus) < 0) return nullptr;
    std::unique_ptr<SdBusSession> session{new SdBusSession(bus)};
    for (;;) {
        const int ready = sd_bus_is_ready(bus);
        if (ready > 0) return session;
        if (ready < 0 || MonotonicClock::now() >= deadline) return nullptr;
        const int processed = sd_bus_process(bus, nullptr);
        if (processed < 0) return nullptr;
        if (processed > 0) continue;
        if (!session->waitOnce(deadline)) return nullptr;
    }
}

namespace {
using namespace std::chrono_literals;
// What is left to write when the session ends (a script to unload, say).
constexpr auto kClosingFlushTime = 200ms;
}  // namespace

SdBusSession::~SdBusSession() {
    served_.clear();
    flush(MonotonicClock::now() + kClosingFlushTime);
    sd_bus_close_unref(bus_);  // sd_bus_flush_close_unref would wait without bound
}

bool SdBusSession::flush(Deadline deadline) {
    for (;;) {
        std::uint64_t queued = 0;
        if (sd_bus_get_n_queued_write(bus_, &queued) < 0) return false;
        if (queued == 0) return true;
        if (MonotonicClock::now() >= deadline) return false;
        // Writing happens as sd-bus processes the connection.
        const int processed = sd_bus_process(bus_, nullptr);
        if (processed < 0) return false;
        if (processed > 0) continue;
        if (sd_bus_get_n_queued_write(bus_, &queued) >= 0 && queued == 0) return true;
        pollfd descriptor{sd_bus_get_fd(bus_), POLLOUT, 0};
        const int timeout = millisecondsLeft(deadline);
        if (timeout == 0) return false;
        if (poll(&descriptor, 1, timeout) < 0 && errno != EINTR) return false;
    }
}

bool SdBusSession::send(const std::string& destination, const std::string& path, const std::string& interface,
                        const std::string& member, Deadline deadline,
                        const std::function<int(sd_bus_message*)>& append) {
    const SdBusMessage request = methodCall(destination, path, interface, member, append);
    if (!request) return false;
    if (sd_bus_message_set_expect_reply(request.get(), 0) < 0 || sd_bus_send(bus_, request.get(), nullptr) < 0)
        return false;
    return flush(deadline);
}

SdBusMessage SdBusSession::methodCall(const std::string& destination, const std::string& path,
                                      const std::string& interface, const std::string& member,
                                      const std::function<int(sd_bus_message*)>& append) {
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus_, &raw, destination.c_str(), path.c_str(), interface.c_str(),
                                       member.c_str()) < 0)
        return nullptr;
    SdBusMessage request{raw};
    if (append && append(raw) < 0) return nullptr;
    return request;
}

// One bounded wait for the connection to have something to do.
bool SdBusSession::waitOnce(Deadline deadline) {
    const int events = sd_bus_get_events(bus_);
    if (events < 0) return false;
    int timeout = millisecondsLeft(deadline);
    if (timeout == 0) return false;
    std::uint64_t busTimeout = 0;  // an absolute CLOCK_MONOTONIC time in µs, or UINT64_MAX
    if (sd_bus_get_timeout(bus_, &busTimeout) > 0 && busTimeout != UINT64_MAX) {
        const auto nowUs =
            std::chrono::duration_cast<std::chrono::microseconds>(MonotonicClock::now().time_since_epoch()).count();
        const auto busMs =
            busTimeout > std::uint64_t(nowUs) ? int((busTimeout - std::uint64_t(nowUs) + 999) / 1000) : 0;
        if (busMs < timeout) timeout = busMs;
    }
    pollfd descriptor{sd_bus_get_fd(bus_), short(events), 0};
    const int polled = poll(&descriptor, 1, timeout);
    return polled >= 0 || errno == EINTR;
}

std::string SdBusSession::uniqueName() const {
    const char* name = nullptr;
    if (sd_bus_get_unique_name(bus_, &name) < 0 || !name) return {};
    return name;
}

SdBusMessage SdBusSession::call(const std::string& destination, const std::string& path, const std::string& interface,
                                const std::string& member, Deadline deadline,
                                const std::function<int(sd_bus_message*)>& append) {
    const SdBusMessage request = methodCall(destination, path, interface, member, append);
    if (!request) return nullptr;

    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - MonotonicClock::now()).count();
    if (left <= 0) return nullptr;  // sd-bus reads a timeout of 0 as its 25 s default
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int status = sd_bus_call(bus_, request.get(), std::uint64_t(left), &error, &reply);
    sd_bus_error_free(&error);
    if (status < 0) return nullptr;
    return SdBusMessage{reply};
}

std::optional<std::string> SdBusSession::nameOwner(const std::string& name, Deadline deadline) {
    const auto reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                            deadline, [&](sd_bus_message* m) { return sd_bus_message_append(m, "s", name.c_str()); });
    const char* owner = nullptr;
    if (!reply || sd_bus_message_read(reply.get(), "s", &owner) < 0 || !owner) return std::nullopt;
    return std::string(owner);
}

std::optional<pid_t> SdBusSession::processIdOf(const std::string& name, Deadline deadline) {
    const auto reply =
        call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
             deadline, [&](sd_bus_message* m) { return sd_bus_message_append(m, "s", name.c_str()); });
    std::uint32_t pid = 0;
    if (!reply || sd_bus_message_read(reply.get(), "u", &pid) < 0 || pid == 0 || pid > 0x7FFFFFFFu) return std::nullopt;
    return pid_t(pid);
}

void SdBusSession::serve(const std::string& path, std::function<void(sd_bus_message*)> handler) {
    std::erase_if(served_, [&](const auto& served) { return served->path == path; });
    auto served = std::make_unique<Served>();
    served->path = path;
    served->handler = std::move(handler);
    if (sd_bus_add_object(bus_, &served->slot, path.c_str(), &Served::onCall, served.get()) < 0) return;
    served_.push_back(std::move(served));
}

bool SdBusSession::processUntil(Deadline deadline, const std::function<bool()>& done) {
    for (;;) {
        if (done()) return true;
        // Checked before each message too: a peer that keeps writing to us
        // must not hold the run past its deadline.
        if (MonotonicClock::now() >= deadline) return done();
        const int processed = sd_bus_process(bus_, nullptr);
        if (processed < 0) return done();
        if (processed > 0) continue;
        if (!waitOnce(deadline)) return done();
    }
}

}  // namespace platform
