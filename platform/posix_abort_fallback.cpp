// SPDX-License-Identifier: MIT
#include <signal.h>
#include <unistd.h>

#include "abort_fallback.h"

// Present only when a sanitizer runtime is linked in.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace platform {
namespace {

volatile sig_atomic_t armed = 0;
const char* fallbackText = nullptr;
std::size_t fallbackSize = 0;
struct sigaction previous {};

// A sanitizer that found a fault in our own code may end the run through
// abort(); that must stay a failure, never turn into an empty report.
void disarm() {
    armed = 0;
}

void onAbort(int) {
    if (!armed) return;  // abort() goes on to its default action
    std::size_t written = 0;
    while (written < fallbackSize) {
        const ssize_t n = write(STDOUT_FILENO, fallbackText + written, fallbackSize - written);
        if (n <= 0) break;
        written += std::size_t(n);
    }
    _exit(0);
}

}  // namespace

AbortFallbackScope::AbortFallbackScope(std::string_view fallback) {
    fallbackText = fallback.data();
    fallbackSize = fallback.size();
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(disarm);
    struct sigaction action {};
    action.sa_handler = onAbort;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGABRT, &action, &previous);
    armed = 1;
}

AbortFallbackScope::~AbortFallbackScope() {
    armed = 0;
    sigaction(SIGABRT, &previous, nullptr);
}

}  // namespace platform
