// SPDX-License-Identifier: MIT
// The /proc readers against the real kernel.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "netlink_unix_sockets.h"
#include "procfs_local_host.h"
#include "procfs_open_sockets.h"
#include "procfs_process_path.h"
#include "procfs_process_records.h"
#include "xdg_desktop_registry.h"

namespace {

// A deadline no walk of the test's reaches.
const auto kLongAfter = std::chrono::steady_clock::now() + std::chrono::hours(1);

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

TEST(ProcfsProcessCacheTest, AFileThatIsReallyNamedDeletedKeepsItsName) {
    const fs::path named = fs::temp_directory_path() / ("procfs-test-" + std::to_string(getpid()) + " (deleted)");
    fs::copy_file("/bin/sleep", named, fs::copy_options::overwrite_existing);
    pid_t child = -1;
    char* argv[] = {const_cast<char*>(named.c_str()), const_cast<char*>("30"), nullptr};
    ASSERT_EQ(posix_spawn(&child, named.c_str(), nullptr, nullptr, argv, environ), 0);
    for (int i = 0; i < 200 && fs::read_symlink("/proc/" + std::to_string(child) + "/exe") != named; ++i) usleep(5000);
    platform::ProcfsProcessCache cache;
    EXPECT_EQ(cache.executablePath(child), named.string());
    platform::ProcfsProcessRecords records("", child, std::nullopt);
    EXPECT_EQ(records.executable(), named.string());

    // And the entry that runs that file names the process.
    const fs::path data = named.parent_path() / ("procfs-test-data-" + std::to_string(getpid()));
    fs::create_directories(data / "applications");
    std::ofstream(data / "applications/org.example.Named.desktop")
        << "[Desktop Entry]\nType=Application\nName=Named\nExec=\"" << named.string() << "\" --run\n";
    platform::xdg::DesktopEntryRegistry registry({"", {data.string()}, {}, {}});
    platform::ProcfsProcessRecords viaCache("", child, std::nullopt,
                                            [&](std::int32_t pid) { return cache.executablePath(pid); });
    const auto application = platform::xdg::identifyApplication(viaCache, registry);
    EXPECT_EQ(application ? std::optional(application->desktopId) : std::nullopt, "org.example.Named");
    fs::remove_all(data);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    fs::remove(named);
}

TEST(ProcfsLocalHostTest, KnowsThisMachine) {
    const platform::ProcfsLocalHost host(std::make_shared<platform::ProcfsProcessCache>(), {}, "machine", std::nullopt);
    EXPECT_EQ(host.ownPid(), getpid());
    EXPECT_EQ(host.machineId(), "machine");
    EXPECT_TRUE(host.hostName().has_value());
    EXPECT_EQ(host.executableName(0), std::nullopt);
    EXPECT_EQ(host.executableName(-5), std::nullopt);
    EXPECT_FALSE(host.holdsServerConnections(getpid(), 1));
}

platform::SocketInode socketInode(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 ? platform::SocketInode(info.st_ino) : 0;
}

// A listening socket of our own, and connections to it: the kernel shows
// which of our descriptors are its clients, and nothing of another listener.
TEST(NetlinkUnixSocketsTest, FindsTheClientsOfAListenerByItsFile) {
    const fs::path folder = fs::temp_directory_path() / ("sockets-test-" + std::to_string(getpid()));
    fs::create_directories(folder);
    auto listenAt = [](const fs::path& path) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(fd, 4), 0);
        return fd;
    };
    auto connectTo = [](const fs::path& path) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    };
    const int server = listenAt(folder / "native"), other = listenAt(folder / "other");
    const int first = connectTo(folder / "native"), second = connectTo(folder / "native");
    const int elsewhere = connectTo(folder / "other");
    const int accepted[] = {accept(server, nullptr, nullptr), accept(server, nullptr, nullptr),
                            accept(other, nullptr, nullptr)};
    const int pending = connectTo(folder / "native");  // not accepted yet: no client of the server's

    const auto file = platform::fileIdentity(folder / "native");
    ASSERT_TRUE(file.has_value());
    const auto sockets = platform::dumpUnixSockets();
    ASSERT_TRUE(sockets.has_value());
    EXPECT_EQ(platform::listenersOf(*sockets, *file).size(), 1u);
    EXPECT_TRUE(platform::listenersOf(*sockets, *platform::fileIdentity("/proc/self/exe")).empty());
    const auto listeners = platform::dumpUnixSockets(platform::SocketStates::listening);
    ASSERT_TRUE(listeners.has_value());
    EXPECT_EQ(platform::listenersOf(*listeners, *file).size(), 1u);
    const auto connected = platform::dumpUnixSockets(platform::SocketStates::connected);
    ASSERT_TRUE(connected.has_value());
    EXPECT_EQ(platform::clientSocketsOf(*connected, *file), platform::clientSocketsOf(*sockets, *file));
    const auto bound = platform::dumpUnixSockets(platform::SocketStates::connected, file);
    ASSERT_TRUE(bound.has_value());
    EXPECT_EQ(bound->size(), 2u) << "the two connections the server accepted, and no other socket";
    EXPECT_EQ(platform::clientSocketsOf(*bound, *file), platform::clientSocketsOf(*sockets, *file));

    const auto first_ = platform::lookUpUnixSocket(socketInode(first));
    ASSERT_TRUE(first_.has_value());
    EXPECT_EQ(first_->peer, socketInode(accepted[0]));
    EXPECT_EQ(platform::lookUpUnixSocket(socketInode(accepted[0]))->boundFile, file);
    EXPECT_TRUE(platform::lookUpUnixSocket(socketInode(server))->listening);
    EXPECT_EQ(platform::lookUpUnixSocket(0x7FFFFFF0u), std::nullopt);
    EXPECT_TRUE(platform::isClientOf(socketInode(first), *file));
    EXPECT_FALSE(platform::isClientOf(socketInode(elsewhere), *file)) << "another listener's";
    EXPECT_FALSE(platform::isClientOf(socketInode(accepted[0]), *file)) << "the server's end";
    EXPECT_FALSE(platform::isClientOf(socketInode(server), *file)) << "the listener";
    EXPECT_FALSE(platform::isClientOf(socketInode(pending), *file)) << "not accepted yet";

    // From the whole dump, from a dump that skipped a connection or both,
    // and from none: the kernel asked socket by socket fills the gaps.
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

    // Every holder of each connection: a child that inherited one holds it too.
    const auto clients = platform::clientSocketsOf(*sockets, *file);
    const pid_t child = fork();
    if (child == 0) {
        close(first);
        pause();
        _exit(0);
    }
    ASSERT_GT(child, 0);
    auto heldByChild = [&](const std::map<platform::SocketInode, std::set<std::int32_t>>& holders) {
        std::size_t shared = 0;
        for (const auto& [socket, pids] : holders) shared += pids.count(child);
        return shared;
    };
    std::map<platform::SocketInode, std::set<std::int32_t>> holders;
    // The child closes one of the two after fork: wait until the kernel shows it.
    for (int tries = 0; tries < 500 && heldByChild(holders = *platform::holdersOfSockets(clients, kLongAfter)) != 1;
         ++tries)
        usleep(2000);
    ASSERT_EQ(holders.size(), 2u);
    for (const auto& [socket, pids] : holders) {
        EXPECT_TRUE(pids.count(getpid()));
        EXPECT_EQ(pids.size(), pids.count(child) ? 2u : 1u);
    }
    EXPECT_EQ(heldByChild(holders), 1u) << "the child holds the connection it kept, not the one it closed";
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    for (const int fd : {server, other, first, second, elsewhere, pending, accepted[0], accepted[1], accepted[2]})
        close(fd);
    fs::remove_all(folder);
}

// Many processes, each the one holder of a socket of its own: every one is
// found, whichever part of the walk reads it, and nothing more.
TEST(ProcfsOpenSocketsTest, FindsEachHolderAmongManyProcesses) {
    constexpr int kChildren = 48;
    std::vector<pid_t> children;
    std::map<platform::SocketInode, std::set<std::int32_t>> expected;
    std::vector<int> kept;  // our ends
    for (int i = 0; i < kChildren; ++i) {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(pair[0]);
            for (const int fd : kept) close(fd);
            // Our end is ours alone once the child writes.
            const char ready = 1;
            if (write(pair[1], &ready, 1) != 1) _exit(1);
            pause();
            _exit(0);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
        close(pair[1]);
        char ready = 0;
        ASSERT_EQ(read(pair[0], &ready, 1), 1);
        kept.push_back(pair[0]);
        expected[socketInode(pair[0])] = {getpid()};
        const auto peer = platform::lookUpUnixSocket(socketInode(pair[0]));
        ASSERT_TRUE(peer.has_value());
        expected[peer->peer] = {child};
    }
    expected[0x7FFFFFF0u] = {};  // no such socket
    std::set<platform::SocketInode> sockets;
    for (const auto& held : expected) sockets.insert(held.first);
    EXPECT_EQ(platform::holdersOfSockets(sockets, kLongAfter), expected);
    EXPECT_EQ(platform::holdersOfSockets(sockets, std::chrono::steady_clock::now()), std::nullopt)
        << "a walk that cannot end by its deadline gives no holder at all";

    for (const pid_t child : children) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    for (const int fd : kept) close(fd);
}

}  // namespace
