// SPDX-License-Identifier: MIT
#include "gnome_shell_extension.h"

#include "sdbus_session.h"

namespace platform {
namespace {

// As in the extension's interface file, gnome-shell/common/org.focusback.Windows.xml.
constexpr const char* kBusName = "org.focusback.Windows";
constexpr const char* kObjectPath = "/org/focusback/Windows";
constexpr const char* kInterface = "org.focusback.Windows";
constexpr const char* kWindowRecord = "(tisbbbu)";

}  // namespace

GnomeShellExtension::GnomeShellExtension(std::unique_ptr<SdBusSession> session, std::string owner)
    : session_(std::move(session)), owner_(std::move(owner)) {}

GnomeShellExtension::~GnomeShellExtension() = default;

std::unique_ptr<GnomeShellExtension> GnomeShellExtension::connect(pid_t compositorPid, Deadline deadline) {
    auto session = SdBusSession::open(deadline);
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
    if (!reply || sdBus().message_enter_container(reply.get(), 'a', kWindowRecord) < 0) return std::nullopt;
    std::vector<gnome::ShellWindow> windows;
    for (;;) {
        std::uint64_t id = 0;
        std::int32_t pid = 0;
        const char* type = nullptr;
        int skipTaskbar = 0, minimized = 0, onActiveWorkspace = 0;
        std::uint32_t opacity = 0;
        const int read = sdBus().message_read(reply.get(), kWindowRecord, &id, &pid, &type, &skipTaskbar, &minimized,
                                              &onActiveWorkspace, &opacity);
        if (read < 0) return std::nullopt;  // a partial list is no list
        if (read == 0) break;
        windows.push_back({id, pid, type ? type : "", skipTaskbar != 0, minimized != 0, onActiveWorkspace != 0,
                           opacity > 255 ? 255 : opacity});
    }
    return windows;
}

bool GnomeShellExtension::activate(std::uint64_t windowId, Deadline deadline) {
    const auto activation =
        session_->start(owner_, kObjectPath, kInterface, "Activate", deadline,
                        [&](sd_bus_message* m) { return sdBus().message_append(m, "t", windowId); });
    // The shell answers in turn, and a Wayland window has the focus as soon as
    // it is activated: the first confirmation rides on the same trip.
    focused_ = session_->start(owner_, kObjectPath, kInterface, "FocusedPid", deadline);
    const auto reply = session_->reply(activation, deadline);
    int found = 0;
    return reply && sdBus().message_read(reply.get(), "b", &found) > 0 && found;
}

std::optional<std::int32_t> GnomeShellExtension::focusedPid(Deadline deadline) {
    auto pending =
        focused_ ? std::move(focused_) : session_->start(owner_, kObjectPath, kInterface, "FocusedPid", deadline);
    const auto reply = session_->reply(pending, deadline);
    std::int32_t pid = 0;
    if (!reply || sdBus().message_read(reply.get(), "i", &pid) <= 0 || pid <= 0) return std::nullopt;
    return pid;
}

void GnomeShellExtension::waitUntil(Deadline deadline) {
    session_->processUntil(deadline, [] { return false; });
}

}  // namespace platform
