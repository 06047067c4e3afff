// SPDX-License-Identifier: MIT
#include "gnome_shell_extension.h"

#include "dbus_session.h"

namespace platform {
namespace {

// As in the extension's interface file, gnome-shell/common/org.focusback.Windows.xml.
constexpr const char* kBusName = "org.focusback.Windows";
constexpr const char* kObjectPath = "/org/focusback/Windows";
constexpr const char* kInterface = "org.focusback.Windows";
constexpr const char* kWindowRecord = "(tisbbbu)";

}  // namespace

GnomeShellExtension::GnomeShellExtension(std::unique_ptr<DbusSession> session, std::string owner)
    : session_(std::move(session)), owner_(std::move(owner)) {}

GnomeShellExtension::~GnomeShellExtension() = default;

std::unique_ptr<GnomeShellExtension> GnomeShellExtension::connect(pid_t compositorPid, Deadline deadline) {
    auto session = DbusSession::open(deadline);
    if (!session) return nullptr;
    const auto owner = session->nameOwner(kBusName, deadline);
    if (!owner) return nullptr;
    const auto ownerPid = session->processIdOf(*owner, deadline);
    if (!gnome::ownerIsCompositor(ownerPid ? std::optional<std::int32_t>(*ownerPid) : std::nullopt,
                                  std::int32_t(compositorPid)))
        return nullptr;
    return std::unique_ptr<GnomeShellExtension>(new GnomeShellExtension(std::move(session), *owner));
}

std::optional<std::vector<gnome::ShellWindow>> GnomeShellExtension::listWindows(Deadline deadline) {
    const auto reply = session_->call(owner_, kObjectPath, kInterface, "ListWindows", deadline);
    if (!reply) return std::nullopt;
    dbus::BodyReader reader(*reply);
    if (!reader.enterArray(kWindowRecord)) return std::nullopt;
    std::vector<gnome::ShellWindow> windows;
    while (reader.nextElement()) {
        if (!reader.enterStruct()) return std::nullopt;
        const auto id = reader.readUint64();
        const auto pid = reader.readInt32();
        const auto type = reader.readString();
        const auto skipTaskbar = reader.readBool();
        const auto minimized = reader.readBool();
        const auto onActiveWorkspace = reader.readBool();
        const auto opacity = reader.readUint32();
        if (!reader.leaveStruct()) return std::nullopt;  // a partial list is no list
        windows.push_back({*id, *pid, *type, *skipTaskbar, *minimized, *onActiveWorkspace,
                           *opacity > 255 ? 255 : *opacity});
    }
    if (reader.failed()) return std::nullopt;
    return windows;
}

bool GnomeShellExtension::activate(std::uint64_t windowId, Deadline deadline) {
    const auto activation =
        session_->start(owner_, kObjectPath, kInterface, "Activate", deadline,
                        dbus::BodyWriter().uint64(windowId));
    // The shell answers in turn, and a Wayland window has the focus as soon as
    // it is activated: the first confirmation rides on the same trip.
    focused_ = session_->start(owner_, kObjectPath, kInterface, "FocusedPid", deadline);
    const auto reply = session_->reply(activation, deadline);
    return reply && dbus::BodyReader(*reply).readBool().value_or(false);
}

std::optional<std::int32_t> GnomeShellExtension::focusedPid(Deadline deadline) {
    auto pending =
        focused_ ? std::move(focused_) : session_->start(owner_, kObjectPath, kInterface, "FocusedPid", deadline);
    const auto reply = session_->reply(pending, deadline);
    if (!reply) return std::nullopt;
    const auto pid = dbus::BodyReader(*reply).readInt32();
    if (!pid || *pid <= 0) return std::nullopt;
    return pid;
}

void GnomeShellExtension::waitUntil(Deadline deadline) {
    session_->processUntil(deadline, [] { return false; });
}

}  // namespace platform
