// SPDX-License-Identifier: MIT
#pragma once
// One connection to the user's session bus, with every wait bounded by a
// deadline: connecting, each method call, and the wait for calls that come
// to us. The protocol is spoken here (dbus_message for the bytes); nothing
// is loaded for it.
#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbus_message.h"
#include "posix_unix_socket.h"

namespace platform {

class DbusSession {
public:
    // Connecting, or null when there is no bus to connect to. The
    // authentication and the bus's greeting are not waited for here: calls
    // started at once are written behind them, so the first answer takes one
    // trip to the bus, not three. When the session goes, what it still has to
    // write gets a short, bounded time.
    static std::unique_ptr<DbusSession> open(Deadline deadline);
    ~DbusSession();
    DbusSession(const DbusSession&) = delete;
    DbusSession& operator=(const DbusSession&) = delete;

    // Our unique name on the bus (":1.42"), once the bus has greeted us (the
    // answer to any call comes after the greeting); empty before.
    std::string uniqueName() const { return uniqueName_; }

    // A method call on its way, whose reply reply() waits for. Calls started
    // one after another are all written at once, and the bus answers in turn.
    class Pending {
    public:
        // Answered (or failed, or never sent, or out of time); an error reply is a failure.
        bool done() const { return done_; }
        bool failed() const { return done_ && !reply_; }

    private:
        friend class DbusSession;
        Deadline deadline_{};
        bool done_ = false;
        std::optional<dbus::Message> reply_;
    };
    std::shared_ptr<Pending> start(const std::string& destination, const std::string& path,
                                   const std::string& interface, const std::string& member, Deadline deadline,
                                   const dbus::BodyWriter& arguments = {});
    // The reply of a started call, or none on an error reply, a failure or the
    // deadline. Calls to us that arrive in the meantime are served.
    std::optional<dbus::Message> reply(const std::shared_ptr<Pending>& pending, Deadline deadline);

    // A method call and its reply, or none on an error reply, a failure or the deadline.
    std::optional<dbus::Message> call(const std::string& destination, const std::string& path,
                                      const std::string& interface, const std::string& member, Deadline deadline,
                                      const dbus::BodyWriter& arguments = {});

    // A method call that wants no reply, written out before `deadline`; true
    // when it was. For requests that must reach the peer on the way out.
    bool send(const std::string& destination, const std::string& path, const std::string& interface,
              const std::string& member, Deadline deadline, const dbus::BodyWriter& arguments = {});

    // The unique name that owns `name` now, as the bus says.
    std::optional<std::string> nameOwner(const std::string& name, Deadline deadline);
    // The pid of the process behind a bus name, as the bus daemon learned it
    // from the kernel when that process connected.
    std::optional<pid_t> processIdOf(const std::string& name, Deadline deadline);

    // Method calls to `path` on our own name go to `handler`, which sees each
    // call (its SENDER is the bus's word). The session replies with an empty
    // return after the handler, unless the handler returns true: then it
    // keeps the call and answers it itself with answer(). Only while the
    // session lives; replaces an earlier handler of the path.
    void serve(const std::string& path, std::function<bool(const dbus::Message&)> handler);
    // Answers a kept call with one string; it is written at once where the
    // socket takes it, else as the session is served.
    bool answer(const dbus::Message& call, const std::string& text);

    // Handles incoming messages until `done()` holds or the deadline passes;
    // true when `done()` held. With a deadline in the past, only what has
    // already arrived is handled.
    bool processUntil(Deadline deadline, const std::function<bool()>& done);

private:
    explicit DbusSession(UniqueFd socket);
    std::uint32_t queue(dbus::Message header, const dbus::BodyWriter& arguments);
    void reply(const dbus::Message& call, dbus::Message header, const dbus::BodyWriter& arguments);
    // Writes what the socket takes, reads what it has, without waiting.
    void writeSome();
    void readSome();
    // Ends the session: every call fails, nothing more is read.
    void breakOff();
    bool dispatchOne();
    void handle(dbus::Message message);
    void expire();
    bool flush(Deadline deadline);

    UniqueFd socket_;
    bool broken_ = false;
    bool closed_ = false;
    bool authenticated_ = false;
    std::string output_;
    std::size_t written_ = 0;
    std::string input_;
    std::uint32_t serial_ = 0;
    std::uint32_t helloSerial_ = 0;
    std::string uniqueName_;
    std::map<std::uint32_t, std::weak_ptr<Pending>> pending_;
    std::map<std::string, std::function<bool(const dbus::Message&)>> served_;
};

}  // namespace platform
