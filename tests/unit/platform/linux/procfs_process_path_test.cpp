// SPDX-License-Identifier: MIT
// The path of a process's executable, against the real kernel.
#include "procfs_process_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ProcfsProcessPathTest, ReadsTheExecutableWithItsZeroByte) {
    platform::ProcfsProcessPath paths;
    char buffer[4096] = {};
    const int length = paths.pidPath(getpid(), buffer, sizeof buffer);
    ASSERT_GT(length, 0);
    EXPECT_EQ(std::string(buffer), fs::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(std::size_t(length), std::strlen(buffer));

    char tiny[4] = {};
    EXPECT_EQ(paths.pidPath(getpid(), tiny, sizeof tiny), 0) << "a path that does not fit is no path";
    EXPECT_EQ(paths.pidPath(0, buffer, sizeof buffer), 0);
    EXPECT_EQ(paths.pidPath(-1, buffer, sizeof buffer), 0);
    EXPECT_EQ(paths.pidPath(0x7FFFFFFF, buffer, sizeof buffer), 0);
}

}  // namespace
