// The /proc readers against the real kernel.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "procfs_local_host.h"
#include "procfs_process_path.h"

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

// A process whose executable has been replaced, as an upgrade does.
class DeletedExecutable : public ::testing::Test {
protected:
    pid_t pid = -1;
    fs::path copy;

    void SetUp() override {
        copy = fs::temp_directory_path() / ("procfs-test-sleeper-" + std::to_string(getpid()));
        fs::copy_file("/bin/sleep", copy, fs::copy_options::overwrite_existing);
        char* argv[] = {const_cast<char*>(copy.c_str()), const_cast<char*>("30"), nullptr};
        ASSERT_EQ(posix_spawn(&pid, copy.c_str(), nullptr, nullptr, argv, environ), 0);
        // Wait until the child runs the copy, then remove it.
        for (int i = 0; i < 200 && fs::read_symlink("/proc/" + std::to_string(pid) + "/exe") != copy; ++i) usleep(5000);
        fs::remove(copy);
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        fs::remove(copy);
    }
};

TEST_F(DeletedExecutable, StillNamesItsBinary) {
    const platform::ProcfsLocalHost host;
    EXPECT_TRUE(host.isLiveProcess(pid));
    EXPECT_EQ(host.executableName(pid), copy.filename().string());
    EXPECT_EQ(platform::procfsExecutable(pid), copy.string() + " (deleted)");
}

TEST(ProcfsLocalHostTest, KnowsThisMachine) {
    const platform::ProcfsLocalHost host;
    EXPECT_EQ(host.ownPid(), getpid());
    EXPECT_TRUE(host.hostName().has_value());
    EXPECT_FALSE(host.isLiveProcess(0));
    EXPECT_FALSE(host.isLiveProcess(-5));
}

}  // namespace
