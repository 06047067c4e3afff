// SPDX-License-Identifier: MIT
#pragma once
// Our GNOME Shell extension on the session bus: its window list, activation
// and the focused window's pid, each call bounded by a deadline. Spoken to
// only when the process that owns its bus name is the compositor itself, and
// then always by that owner's unique name, so that a name that changes hands
// during the run reaches nobody else.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gnome_window_rules.h"
#include "posix_unix_socket.h"
#include "dbus_session.h"

namespace platform {

class GnomeShellExtension {
public:
    // Null when the session bus does not answer, nobody owns the extension's
    // name, or its owner is not the process `compositorPid`.
    static std::unique_ptr<GnomeShellExtension> connect(pid_t compositorPid, Deadline deadline);
    ~GnomeShellExtension();

    // Front to back; nothing when the extension does not answer in time or
    // answers with anything but the list.
    std::optional<std::vector<gnome::ShellWindow>> listWindows(Deadline deadline);
    // Whether the extension found the window and asked for its activation.
    bool activate(std::uint64_t windowId, Deadline deadline);
    // The focused window's owner; nothing when no window has the focus.
    std::optional<std::int32_t> focusedPid(Deadline deadline);
    // Serves the bus connection until `deadline`.
    void waitUntil(Deadline deadline);

private:
    GnomeShellExtension(std::unique_ptr<DbusSession> session, std::string owner);
    std::unique_ptr<DbusSession> session_;
    std::string owner_;  // the unique name that owned the well-known name when it was checked
    std::shared_ptr<DbusSession::Pending> focused_;  // a FocusedPid call sent with the activation
};

}  // namespace platform
