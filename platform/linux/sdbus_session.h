// SPDX-License-Identifier: MIT
#pragma once
// One connection to the user's session bus through sd-bus, with every wait
// bounded by a deadline: connecting, each method call, and the wait for
// calls that come to us. sd-bus's own waits default to 25 s; none is used.
#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "posix_unix_socket.h"

namespace platform {

// An owned sd-bus message reference.
struct SdBusMessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using SdBusMessage = std::unique_ptr<sd_bus_message, SdBusMessageUnref>;

class SdBusSession {
public:
    // Connected and greeted by the bus before `deadline`, or null. When it
    // goes, what it still has to write gets a short, bounded time.
    static std::unique_ptr<SdBusSession> open(Deadline deadline);
    ~SdBusSession();
    SdBusSession(const SdBusSession&) = delete;
    SdBusSession& operator=(const SdBusSession&) = delete;

    // Our unique name on the bus (":1.42").
    std::string uniqueName() const;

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

    // Calls to `path` on our own name go to `handler`, which sees each call
    // (the session replies to it with an empty return after the handler).
    // Only while the session lives; replaces an earlier handler of the path.
    void serve(const std::string& path, std::function<void(sd_bus_message*)> handler);

    // Handles incoming messages until `done()` holds or the deadline passes;
    // true when `done()` held. With a deadline in the past, only what has
    // already arrived is handled.
    bool processUntil(Deadline deadline, const std::function<bool()>& done);

private:
    struct Served;
    explicit SdBusSession(sd_bus* bus);
    bool waitOnce(Deadline deadline);
    // A method call with the arguments `append` adds; null on failure.
    SdBusMessage methodCall(const std::string& destination, const std::string& path, const std::string& interface,
                            const std::string& member, const std::function<int(sd_bus_message*)>& append);
    bool flush(Deadline deadline);
    sd_bus* bus_;
    std::vector<std::unique_ptr<Served>> served_;
};

}  // namespace platform
