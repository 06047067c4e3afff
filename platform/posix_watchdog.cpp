#include <unistd.h>

#include <csignal>

#include "watchdog.h"

namespace platform {
namespace {

volatile sig_atomic_t watchdogStatus = 1;

extern "C" void onWatchdog(int) {
    _exit(watchdogStatus);
}

}  // namespace

void armWatchdog(std::chrono::seconds after, int exitStatus) {
    watchdogStatus = exitStatus;
    struct sigaction action {};
    action.sa_handler = onWatchdog;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm(static_cast<unsigned>(after.count()));
}

}  // namespace platform
