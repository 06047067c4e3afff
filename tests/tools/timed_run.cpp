// SPDX-License-Identifier: MIT
// Runs a command once, its output discarded, and prints its exit status and
// wall time in microseconds from just before the spawn to just after the
// wait: the benchmark scripts time with it, so that no shell work falls
// inside the measured span.
//   timed_run COMMAND [ARG...]    prints "STATUS MICROSECONDS"
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: timed_run COMMAND [ARG...]\n");
        return 64;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[1], &actions, nullptr, argv + 1, environ) != 0) return 127;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;

    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%d %lld\n", exitStatus,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()));
    return 0;
}
