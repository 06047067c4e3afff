// SPDX-License-Identifier: MIT
// The host's records of a process, against the real kernel.
#include "procfs_local_host.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <set>

#include "../own_listener.h"
#include "netlink_unix_sockets.h"
#include "procfs_process_path.h"

namespace {

namespace fs = std::filesystem;

TEST(ProcfsLocalHostTest, KnowsThisMachine) {
    const platform::ProcfsLocalHost host(std::make_shared<platform::ProcfsProcessCache>(), {}, "machine", std::nullopt);
    EXPECT_EQ(host.ownPid(), getpid());
    EXPECT_EQ(host.machineId(), "machine");
    EXPECT_TRUE(host.hostName().has_value());
    EXPECT_EQ(host.executableName(0), std::nullopt);
    EXPECT_EQ(host.executableName(-5), std::nullopt);
    EXPECT_FALSE(host.holdsServerConnections(getpid(), 1));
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

TEST_F(DeletedExecutable, KeepsItsOwnPathAndTheKernelsName) {
    ASSERT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/exe").string(), copy.string() + " (deleted)");
    auto cache = std::make_shared<platform::ProcfsProcessCache>();
    const platform::ProcfsLocalHost host(cache, {}, "machine", std::nullopt);
    EXPECT_EQ(host.executableName(pid), copy.filename().string() + " (deleted)") << "as the client library writes it";
    platform::ProcfsProcessPath paths(cache);
    char buffer[4096] = {};
    ASSERT_GT(paths.pidPath(pid, buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), copy.string());
}

using ProcfsLocalHostConnectionsTest = tests::OwnListener;

// From the whole dump, from a dump that skipped a connection or both, and
// from none: the kernel asked socket by socket fills the gaps.
TEST_F(ProcfsLocalHostConnectionsTest, CountsTheServersConnectionsWhateverTheDumpSkipped) {
    const auto sockets = platform::dumpUnixSockets();
    ASSERT_TRUE(sockets.has_value());
    auto cache = std::make_shared<platform::ProcfsProcessCache>();
    const auto dumped = platform::clientSocketsOf(*sockets, *file);
    EXPECT_EQ(dumped.size(), 2u);
    const std::set<platform::SocketInode> views[] = {dumped, {*dumped.begin()}, {}};
    for (const auto& view : views) {
        SCOPED_TRACE(view.size());
        const platform::ProcfsLocalHost host(cache, view, "machine", file);
        EXPECT_TRUE(host.holdsServerConnections(getpid(), 2));
        EXPECT_FALSE(host.holdsServerConnections(getpid(), 3)) << "the two accepted connections, not the pending one";
        EXPECT_FALSE(host.holdsServerConnections(1, 1));
    }
}

}  // namespace
