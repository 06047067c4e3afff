// SPDX-License-Identifier: MIT
#include "sdbus_session.h"

#include <dlfcn.h>

#include <cerrno>
#include <chrono>

#include "posix_poll.h"

namespace platform {

namespace {

// Every function or none: a library without one of them is not used at all.
std::optional<SdBusLibrary> loadSdBus() {
    // Kept for the rest of the process: sessions and messages hold its code.
    void* handle = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return std::nullopt;
    bool complete = true;
    const auto bind = [&](auto& function, const char* name) {
        void* symbol = dlsym(handle, name);
        if (!symbol) complete = false;
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
    };
    SdBusLibrary sd{};
    bind(sd.open_user, "sd_bus_open_user");
    bind(sd.is_ready, "sd_bus_is_ready");
    bind(sd.process, "sd_bus_process");
    bind(sd.get_fd, "sd_bus_get_fd");
    bind(sd.get_events, "sd_bus_get_events");
    bind(sd.get_timeout, "sd_bus_get_timeout");
    bind(sd.get_n_queued_write, "sd_bus_get_n_queued_write");
    bind(sd.get_unique_name, "sd_bus_get_unique_name");
    bind(sd.close_unref, "sd_bus_close_unref");
    bind(sd.send, "sd_bus_send");
    bind(sd.call_async, "sd_bus_call_async");
    bind(sd.add_object, "sd_bus_add_object");
    bind(sd.slot_unref, "sd_bus_slot_unref");
    bind(sd.reply_method_return, "sd_bus_reply_method_return");
    bind(sd.message_new_method_call, "sd_bus_message_new_method_call");
    bind(sd.message_set_expect_reply, "sd_bus_message_set_expect_reply");
    bind(sd.message_get_expect_reply, "sd_bus_message_get_expect_reply");
    bind(sd.message_ref, "sd_bus_message_ref");
    bind(sd.message_unref, "sd_bus_message_unref");
    bind(sd.message_append, "sd_bus_message_append");
    bind(sd.message_read, "sd_bus_message_read");
    bind(sd.message_enter_container, "sd_bus_message_enter_container");
    bind(sd.message_get_sender, "sd_bus_message_get_sender");
    bind(sd.message_get_member, "sd_bus_message_get_member");
    bind(sd.message_is_method_call, "sd_bus_message_is_method_call");
    bind(sd.message_is_method_error, "sd_bus_message_is_method_error");
    if (!complete) return std::nullopt;
    return sd;
}

}  // namespace

const SdBusLibrary* sdBusLibrary() {
    static const std::optional<SdBusLibrary> library = loadSdBus();
    return library ? &*library : nullptr;
}

const SdBusLibrary& sdBus() {
    return *sdBusLibrary();
}

struct SdBusSession::Served {
    const SdBusLibrary& sd;
    std::string path;
    std::function<bool(sd_bus_message*)> handler;
    sd_bus_slot* slot = nullptr;
    ~Served() { sd.slot_unref(slot); }

    static int onCall(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto* served = static_cast<Served*>(userdata);
        if (served->handler(message)) return 1;
        if (served->sd.message_get_expect_reply(message)) served->sd.reply_method_return(message, "");
        return 1;
    }
};

int SdBusSession::Pending::onReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    auto* pending = static_cast<Pending*>(userdata);
    pending->done_ = true;
    if (!pending->sd_.message_is_method_error(reply, nullptr)) pending->reply_.reset(pending->sd_.message_ref(reply));
    return 1;
}

SdBusSession::SdBusSession(const SdBusLibrary& library, sd_bus* bus) : sd_(library), bus_(bus) {}

std::unique_ptr<SdBusSession> SdBusSession::open(Deadline) {
    const SdBusLibrary* library = sdBusLibrary();
    if (!library) return nullptr;
    sd_bus* bus = nullptr;
    // Connects without blocking; the authentication and the greeting go on as
    // the session is processed, each wait bounded by its caller's deadline.
    if (library->open_user(&bus) < 0) return nullptr;
    return std::unique_ptr<SdBusSession>{new SdBusSession(*library, bus)};
}

namespace {
using namespace std::chrono_literals;
// What is left to write when the session ends (a script to unload, say).
constexpr auto kClosingFlushTime = 200ms;
}  // namespace

SdBusSession::~SdBusSession() {
    served_.clear();
    flush(MonotonicClock::now() + kClosingFlushTime);
    sd_.close_unref(bus_);  // sd_bus_flush_close_unref would wait without bound
}

bool SdBusSession::flush(Deadline deadline) {
    for (;;) {
        std::uint64_t queued = 0;
        if (sd_.get_n_queued_write(bus_, &queued) < 0) return false;
        if (queued == 0) return true;
        if (MonotonicClock::now() >= deadline) return false;
        // Writing happens as sd-bus processes the connection.
        const int processed = sd_.process(bus_, nullptr);
        if (processed < 0) return false;
        if (processed > 0) continue;
        if (sd_.get_n_queued_write(bus_, &queued) >= 0 && queued == 0) return true;
        if (!waitOnce(deadline)) return false;
    }
}

bool SdBusSession::send(const std::string& destination, const std::string& path, const std::string& interface,
                        const std::string& member, Deadline deadline,
                        const std::function<int(sd_bus_message*)>& append) {
    const SdBusMessage request = methodCall(destination, path, interface, member, append);
    if (!request) return false;
    if (sd_.message_set_expect_reply(request.get(), 0) < 0 || sd_.send(bus_, request.get(), nullptr) < 0) return false;
    return flush(deadline);
}

SdBusMessage SdBusSession::methodCall(const std::string& destination, const std::string& path,
                                      const std::string& interface, const std::string& member,
                                      const std::function<int(sd_bus_message*)>& append) {
    sd_bus_message* raw = nullptr;
    if (sd_.message_new_method_call(bus_, &raw, destination.c_str(), path.c_str(), interface.c_str(), member.c_str()) <
        0)
        return nullptr;
    SdBusMessage request{raw};
    if (append && append(raw) < 0) return nullptr;
    return request;
}

// One bounded wait for the connection to have something to do: to read, to
// write (the authentication and queued calls included), or a timeout of its own.
bool SdBusSession::waitOnce(Deadline deadline) {
    const int events = sd_.get_events(bus_);
    if (events < 0) return false;
    if (MonotonicClock::now() >= deadline) return false;
    // sd-bus's own timeout is an absolute time on CLOCK_MONOTONIC, the clock
    // the deadline is on, in µs (UINT64_MAX for none).
    std::uint64_t busTimeout = 0;
    Deadline end = deadline;
    if (sd_.get_timeout(bus_, &busTimeout) > 0 && busTimeout != UINT64_MAX)
        end = std::min(end,
                       Deadline(std::chrono::duration_cast<Deadline::duration>(std::chrono::microseconds(busTimeout))));
    waitForEvents(sd_.get_fd(bus_), short(events), end);
    return true;
}

std::string SdBusSession::uniqueName() const {
    // sd_bus_get_unique_name() would wait, without bound, for the greeting.
    if (sd_.is_ready(bus_) <= 0) return {};
    const char* name = nullptr;
    if (sd_.get_unique_name(bus_, &name) < 0 || !name) return {};
    return name;
}

std::shared_ptr<SdBusSession::Pending> SdBusSession::start(const std::string& destination, const std::string& path,
                                                           const std::string& interface, const std::string& member,
                                                           Deadline deadline,
                                                           const std::function<int(sd_bus_message*)>& append) {
    auto pending = std::make_shared<Pending>(sd_);
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - MonotonicClock::now()).count();
    const SdBusMessage request = methodCall(destination, path, interface, member, append);
    // sd-bus reads a timeout of 0 as its 25 s default: a call out of time is not sent.
    if (left <= 0 || !request ||
        sd_.call_async(bus_, &pending->slot_, request.get(), &Pending::onReply, pending.get(), std::uint64_t(left)) < 0)
        pending->done_ = true;
    return pending;
}

SdBusMessage SdBusSession::reply(const std::shared_ptr<Pending>& pending, Deadline deadline) {
    if (!pending) return nullptr;
    processUntil(deadline, [&] { return pending->done_; });
    return std::move(pending->reply_);
}

SdBusMessage SdBusSession::call(const std::string& destination, const std::string& path, const std::string& interface,
                                const std::string& member, Deadline deadline,
                                const std::function<int(sd_bus_message*)>& append) {
    return reply(start(destination, path, interface, member, deadline, append), deadline);
}

std::optional<std::string> SdBusSession::nameOwner(const std::string& name, Deadline deadline) {
    const auto reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                            deadline, [&](sd_bus_message* m) { return sd_.message_append(m, "s", name.c_str()); });
    const char* owner = nullptr;
    if (!reply || sd_.message_read(reply.get(), "s", &owner) < 0 || !owner) return std::nullopt;
    return std::string(owner);
}

std::optional<pid_t> SdBusSession::processIdOf(const std::string& name, Deadline deadline) {
    const auto reply =
        call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
             deadline, [&](sd_bus_message* m) { return sd_.message_append(m, "s", name.c_str()); });
    std::uint32_t pid = 0;
    if (!reply || sd_.message_read(reply.get(), "u", &pid) < 0 || pid == 0 || pid > 0x7FFFFFFFu) return std::nullopt;
    return pid_t(pid);
}

void SdBusSession::serve(const std::string& path, std::function<bool(sd_bus_message*)> handler) {
    std::erase_if(served_, [&](const auto& served) { return served->path == path; });
    auto served = std::unique_ptr<Served>(new Served{sd_, path, std::move(handler)});
    if (sd_.add_object(bus_, &served->slot, path.c_str(), &Served::onCall, served.get()) < 0) return;
    served_.push_back(std::move(served));
}

bool SdBusSession::answer(sd_bus_message* call, const std::string& text) {
    return call && sd_.reply_method_return(call, "s", text.c_str()) >= 0;
}

bool SdBusSession::processUntil(Deadline deadline, const std::function<bool()>& done) {
    for (;;) {
        if (done()) return true;
        // Checked before each message too: a peer that keeps writing to us
        // must not hold the run past its deadline.
        if (MonotonicClock::now() >= deadline) return done();
        const int processed = sd_.process(bus_, nullptr);
        if (processed < 0) return done();
        if (processed > 0) continue;
        if (!waitOnce(deadline)) return done();
    }
}

}  // namespace platform
