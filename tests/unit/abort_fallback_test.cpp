// SPDX-License-Identifier: MIT
// The abort fallback in a child process of its own, as the real run uses it.
#include "abort_fallback.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

struct Ending {
    int status = 0;
    std::string output;
};

// Runs `body` in a child with its standard output on a pipe.
template <typename Body>
Ending inChild(Body body) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        body();
        _exit(3);
    }
    close(pipeEnds[1]);
    Ending ending;
    char buffer[64];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) ending.output.append(buffer, std::size_t(n));
    close(pipeEnds[0]);
    waitpid(child, &ending.status, 0);
    return ending;
}

TEST(AbortFallbackTest, AnAbortInsideTheScopeGivesTheFallbackAndStatus0) {
    const Ending ending = inChild([] {
        const platform::AbortFallbackScope fallback("[]\n");
        std::abort();
    });
    ASSERT_TRUE(WIFEXITED(ending.status));
    EXPECT_EQ(WEXITSTATUS(ending.status), 0);
    EXPECT_EQ(ending.output, "[]\n");
}

TEST(AbortFallbackTest, AnAbortAfterTheScopeIsARealAbort) {
    const Ending ending = inChild([] {
        { const platform::AbortFallbackScope fallback("[]\n"); }
        std::abort();
    });
    ASSERT_TRUE(WIFSIGNALED(ending.status));
    EXPECT_EQ(WTERMSIG(ending.status), SIGABRT);
    EXPECT_EQ(ending.output, "");
}

TEST(AbortFallbackTest, ABlockedAbortSignalIsNoEscape) {
    const Ending ending = inChild([] {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGABRT);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        const platform::AbortFallbackScope fallback("[]\n");
        std::abort();
    });
    ASSERT_TRUE(WIFEXITED(ending.status));
    EXPECT_EQ(ending.output, "[]\n");
}

}  // namespace
