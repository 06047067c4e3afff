// SPDX-License-Identifier: MIT
#pragma once
// One connection to the user's session bus through sd-bus, with every wait
// bounded by a deadline: connecting, each method call, and the wait for
// calls that come to us. sd-bus's own waits default to 25 s; none is used.
//
// libsystemd is loaded only when a bus backend is tried (most desktops never
// need it, nor the libraries it brings): the header gives the declarations,
// and every function of sd-bus we call goes through one table, resolved at
// once when the library is first asked for.
#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "posix_unix_socket.h"

namespace platform {

struct SdBusLibrary {
    decltype(&::sd_bus_open_user) open_user;
    decltype(&::sd_bus_is_ready) is_ready;
    decltype(&::sd_bus_process) process;
    decltype(&::sd_bus_get_fd) get_fd;
    decltype(&::sd_bus_get_events) get_events;
    decltype(&::sd_bus_get_timeout) get_timeout;
    decltype(&::sd_bus_get_n_queued_write) get_n_queued_write;
    decltype(&::sd_bus_get_unique_name) get_unique_name;
    decltype(&::sd_bus_close_unref) close_unref;
    decltype(&::sd_bus_send) send;
    decltype(&::sd_bus_call_async) call_async;
    decltype(&::sd_bus_add_object) add_object;
    decltype(&::sd_bus_slot_unref) slot_unref;
    decltype(&::sd_bus_reply_method_return) reply_method_return;
    decltype(&::sd_bus_message_new_method_call) message_new_method_call;
    decltype(&::sd_bus_message_set_expect_reply) message_set_expect_reply;
    decltype(&::sd_bus_message_get_expect_reply) message_get_expect_reply;
    decltype(&::sd_bus_message_ref) message_ref;
    decltype(&::sd_bus_message_unref) message_unref;
    decltype(&::sd_bus_message_append) message_append;
    decltype(&::sd_bus_message_read) message_read;
    decltype(&::sd_bus_message_enter_container) message_enter_container;
    decltype(&::sd_bus_message_get_sender) message_get_sender;
    decltype(&::sd_bus_message_get_member) message_get_member;
    decltype(&::sd_bus_message_is_method_call) message_is_method_call;
    decltype(&::sd_bus_message_is_method_error) message_is_method_error;
};

// libsystemd's functions, loaded on the first call and kept for the run; null
// when the library or one of the functions is missing, which makes every bus
// backend unavailable.
const SdBusLibrary* sdBusLibrary();
// The same table where a session exists, so the library is known to be loaded.
const SdBusLibrary& sdBus();

// An owned sd-bus message reference.
struct SdBusMessageUnref {
    void operator()(sd_bus_message* message) const { sdBus().message_unref(message); }
};
using SdBusMessage = std::unique_ptr<sd_bus_message, SdBusMessageUnref>;

class SdBusSession {
public:
    // Connecting, or null when there is no bus to connect to (or no
    // libsystemd). The authentication and the bus's greeting are not waited
    // for here: calls started at once are written behind them, so the first
    // answer takes one trip to the bus, not three. When the session goes,
    // what it still has to write gets a short, bounded time.
    static std::unique_ptr<SdBusSession> open(Deadline deadline);
    ~SdBusSession();
    SdBusSession(const SdBusSession&) = delete;
    SdBusSession& operator=(const SdBusSession&) = delete;

    // Our unique name on the bus (":1.42"), once the bus has greeted us (the
    // answer to any call comes after the greeting); empty before.
    std::string uniqueName() const;

    // A method call on its way, whose reply reply() waits for. Calls started
    // one after another are all written at once, and the bus answers in turn.
    class Pending {
    public:
        explicit Pending(const SdBusLibrary& sd) : sd_(sd) {}
        ~Pending() { sd_.slot_unref(slot_); }
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;
        // Answered (or failed, or never sent); an error reply is a failure.
        bool done() const { return done_; }
        bool failed() const { return done_ && !reply_; }

    private:
        friend class SdBusSession;
        static int onReply(sd_bus_message* reply, void* userdata, sd_bus_error*);
        const SdBusLibrary& sd_;
        sd_bus_slot* slot_ = nullptr;  // dropping it drops the callback, should the call go first
        bool done_ = false;
        SdBusMessage reply_;
    };
    std::shared_ptr<Pending> start(const std::string& destination, const std::string& path,
                                   const std::string& interface, const std::string& member, Deadline deadline,
                                   const std::function<int(sd_bus_message*)>& append = {});
    // The reply of a started call, or null on an error reply, a failure or the
    // deadline. Calls to us that arrive in the meantime are served.
    SdBusMessage reply(const std::shared_ptr<Pending>& pending, Deadline deadline);

    // A method call whose arguments `append` adds (it returns sd-bus's status,
    // < 0 on failure); the reply, or null on an error reply, a failure or the
    // deadline.
    SdBusMessage call(const std::string& destination, const std::string& path, const std::string& interface,
                      const std::string& member, Deadline deadline,
                      const std::function<int(sd_bus_message*)>& append = {});

    // A method call that wants no reply, written out before `deadline`; true
    // when it was. For requests that must reach the peer on the way out.
    bool send(const std::string& destination, const std::string& path, const std::string& interface,
              const std::string& member, Deadline deadline, const std::function<int(sd_bus_message*)>& append = {});

    // The unique name that owns `name` now, as the bus says.
    std::optional<std::string> nameOwner(const std::string& name, Deadline deadline);
    // The pid of the process behind a bus name, as the bus daemon learned it
    // from the kernel when that process connected.
    std::optional<pid_t> processIdOf(const std::string& name, Deadline deadline);

    // Calls to `path` on our own name go to `handler`, which sees each call.
    // The session replies with an empty return after the handler, unless the
    // handler returns true: then it keeps the call (message_ref) and answers
    // it itself with answer(). Only while the session lives; replaces an
    // earlier handler of the path.
    void serve(const std::string& path, std::function<bool(sd_bus_message*)> handler);
    // Answers a kept call with one string; it is written at once where the
    // socket takes it, else as the session is served.
    bool answer(sd_bus_message* call, const std::string& text);

    // Handles incoming messages until `done()` holds or the deadline passes;
    // true when `done()` held. With a deadline in the past, only what has
    // already arrived is handled.
    bool processUntil(Deadline deadline, const std::function<bool()>& done);

private:
    struct Served;
    SdBusSession(const SdBusLibrary& library, sd_bus* bus);
    bool waitOnce(Deadline deadline);
    // A method call with the arguments `append` adds; null on failure.
    SdBusMessage methodCall(const std::string& destination, const std::string& path, const std::string& interface,
                            const std::string& member, const std::function<int(sd_bus_message*)>& append);
    bool flush(Deadline deadline);
    const SdBusLibrary& sd_;
    sd_bus* bus_;
    std::vector<std::unique_ptr<Served>> served_;
};

}  // namespace platform
