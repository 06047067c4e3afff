// SPDX-License-Identifier: MIT
#include "kwin_script_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "dbus_session.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr auto kUnloadTime = 500ms;
constexpr char kCleanedUp = 'u';
constexpr char kEndOfName = '\n';
constexpr int kPipeDescriptor = 3;

// The guard's whole life, in the child: it holds nothing of the run's but
// the pipe, and a session of its own, so that a kill of the run's process
// group or of its terminal's session does not reach it. It reads KWin's bus
// name, then waits for the pipe's end.
[[noreturn]] void guard(int readEnd, const std::vector<std::string>& pluginNames) {
    setsid();
    if (readEnd != kPipeDescriptor) dup2(readEnd, kPipeDescriptor);
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd = 0; fd < 3; ++fd) dup2(nothing, fd);
    close_range(kPipeDescriptor + 1, ~0u, 0);

    std::string said;
    char buffer[256];
    for (;;) {
        const ssize_t got = read(kPipeDescriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        said.append(buffer, std::size_t(got));
    }
    const auto end = said.find(kEndOfName);
    // No name: nothing was loaded. A name and the word: the run unloaded them itself.
    if (end == std::string::npos || said.find(kCleanedUp, end) != std::string::npos) _exit(0);
    const std::string kwin = said.substr(0, end);
    const auto deadline = MonotonicClock::now() + kUnloadTime;
    if (auto bus = DbusSession::open(deadline)) {
        for (const std::string& name : pluginNames)
            bus->send(kwin, "/Scripting", "org.kde.kwin.Scripting", "unloadScript", deadline,
                      dbus::BodyWriter().string(name));
        // The bus answers in turn: once it has, the requests went on to KWin,
        // and a connection closed at once does not lose them.
        bus->nameOwner(kwin, deadline);
    }
    _exit(0);
}

}  // namespace

KwinScriptGuard::KwinScriptGuard(const std::vector<std::string>& pluginNames) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    UniqueFd readEnd{ends[0]}, writeEnd{ends[1]};
    const pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        writeEnd = UniqueFd{};  // else the pipe would never end
        guard(readEnd.get(), pluginNames);
    }
    pipe_ = std::move(writeEnd);
}

bool KwinScriptGuard::watch(const std::string& kwin) {
    if (!pipe_ || kwin.find(kEndOfName) != std::string::npos) return false;
    const std::string line = kwin + kEndOfName;
    // Far below PIPE_BUF: one write, all or nothing.
    return write(pipe_.get(), line.data(), line.size()) == ssize_t(line.size());
}

KwinScriptGuard::~KwinScriptGuard() {
    if (pipe_) {
        [[maybe_unused]] const ssize_t written = write(pipe_.get(), &kCleanedUp, 1);
    }
}

}  // namespace platform
