// SPDX-License-Identifier: MIT
#include "kwin_script_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "sdbus_session.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr auto kUnloadTime = 500ms;
constexpr char kCleanedUp = 'u';
constexpr int kPipeDescriptor = 3;

// The guard's whole life, in the child: it holds nothing of the run's but
// the pipe, and a session of its own, so that a kill of the run's process
// group or of its terminal's session does not reach it.
[[noreturn]] void guard(int readEnd, const std::string& kwin, const std::vector<std::string>& pluginNames) {
    setsid();
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd = 0; fd < 3; ++fd) dup2(nothing, fd);
    if (readEnd != kPipeDescriptor) dup2(readEnd, kPipeDescriptor);
    close_range(kPipeDescriptor + 1, ~0u, 0);

    char said = 0;
    ssize_t got;
    while ((got = read(kPipeDescriptor, &said, 1)) < 0 && errno == EINTR) {
    }
    if (got == 1 && said == kCleanedUp) _exit(0);
    const auto deadline = MonotonicClock::now() + kUnloadTime;
    if (auto bus = SdBusSession::open(deadline))
        for (const std::string& name : pluginNames)
            bus->send(kwin, "/Scripting", "org.kde.kwin.Scripting", "unloadScript", deadline,
                      [&](sd_bus_message* m) { return sd_bus_message_append(m, "s", name.c_str()); });
    _exit(0);
}

}  // namespace

KwinScriptGuard::KwinScriptGuard(const std::string& kwin, const std::vector<std::string>& pluginNames) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    UniqueFd readEnd{ends[0]}, writeEnd{ends[1]};
    const pid_t child = fork();
    if (child < 0) return;
    if (child == 0) guard(readEnd.get(), kwin, pluginNames);
    pipe_ = std::move(writeEnd);
}

KwinScriptGuard::~KwinScriptGuard() {
    if (pipe_) {
        [[maybe_unused]] const ssize_t written = write(pipe_.get(), &kCleanedUp, 1);
    }
}

}  // namespace platform
