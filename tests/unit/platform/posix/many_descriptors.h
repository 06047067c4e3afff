// SPDX-License-Identifier: MIT
#pragma once
// More open descriptors than one read of a process's descriptor folder
// names: the limit raised for them, and both undone again after the test.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

namespace tests {

class ManyDescriptors {
public:
    static constexpr rlim_t kCount = 2000;

    ManyDescriptors() {
        if (getrlimit(RLIMIT_NOFILE, &before_) != 0 || before_.rlim_max < kCount + 64) return;
        rlimit raised = before_;
        raised.rlim_cur = kCount + 64;
        if (setrlimit(RLIMIT_NOFILE, &raised) != 0) return;
        for (rlim_t i = 0; i < kCount; ++i) opened_.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
    ~ManyDescriptors() {
        for (const int fd : opened_) close(fd);
        if (!opened_.empty()) setrlimit(RLIMIT_NOFILE, &before_);
    }
    ManyDescriptors(const ManyDescriptors&) = delete;
    ManyDescriptors& operator=(const ManyDescriptors&) = delete;

    // False where the descriptor limit leaves no room for them.
    bool opened() const { return !opened_.empty(); }

private:
    rlimit before_{};
    std::vector<int> opened_;
};

}  // namespace tests
