// SPDX-License-Identifier: MIT
// A crowd of idle processes for the end-to-end tests: `process_crowd N FILE`
// starts N processes that only sleep, writes their pids to FILE, one a line,
// then sleeps too. Each shares the crowd's memory (clone with CLONE_VM, so a
// process costs the kernel little more than its own records) but is a
// process of its own in /proc, with its own descriptors. The test stops
// every one by its pid; should the crowd's first process end first, each of
// the others is ended by the kernel as well.
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::size_t kStackSize = 16384;

// Runs on the parent's memory and thread state: raw system calls only, so no
// library (nor a sanitizer's interceptor) runs in the child.
int sleepForever(void*) {
    syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    for (;;) syscall(SYS_pause);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: process_crowd N FILE\n");
        return 64;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    std::FILE* pids = std::fopen(argv[2], "w");
    if (count <= 0 || !pids) return 1;
    // The stacks, touched only at their top page each.
    auto* stacks = static_cast<char*>(mmap(nullptr, std::size_t(count) * kStackSize, PROT_READ | PROT_WRITE,
                                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    if (stacks == MAP_FAILED) return 1;
    for (long i = 0; i < count; ++i) {
        const int pid = clone(sleepForever, stacks + std::size_t(i + 1) * kStackSize, CLONE_VM | SIGCHLD, nullptr);
        if (pid < 0) {
            std::perror("process_crowd: clone");
            break;
        }
        std::fprintf(pids, "%d\n", pid);
    }
    // The file is whole once it is closed.
    if (std::fclose(pids) != 0) return 1;
    for (;;) pause();
}
