// SPDX-License-Identifier: MIT
#pragma once
// A listening socket of our own at a file, another listener beside it, and
// connections: two the server accepted, one to the other listener, and one
// not accepted yet. What the kernel's readers are asked about.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>

#include "netlink_unix_sockets.h"

namespace tests {

inline platform::SocketInode socketInode(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 ? platform::SocketInode(info.st_ino) : 0;
}

class OwnListener : public ::testing::Test {
protected:
    std::filesystem::path folder;
    int server = -1, other = -1, first = -1, second = -1, elsewhere = -1, pending = -1;
    int accepted[3] = {-1, -1, -1};
    std::optional<platform::FileIdentity> file;

    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("sockets-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        server = listenAt(folder / "native");
        other = listenAt(folder / "other");
        first = connectTo(folder / "native");
        second = connectTo(folder / "native");
        elsewhere = connectTo(folder / "other");
        accepted[0] = accept(server, nullptr, nullptr);
        accepted[1] = accept(server, nullptr, nullptr);
        accepted[2] = accept(other, nullptr, nullptr);
        pending = connectTo(folder / "native");  // not accepted yet: no client of the server's
        file = platform::fileIdentity(folder / "native");
        ASSERT_TRUE(file.has_value());
    }
    void TearDown() override {
        for (const int fd : {server, other, first, second, elsewhere, pending, accepted[0], accepted[1], accepted[2]})
            if (fd >= 0) close(fd);
        std::filesystem::remove_all(folder);
    }

private:
    static sockaddr_un addressOf(const std::filesystem::path& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        return address;
    }
    static int listenAt(const std::filesystem::path& path) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(path);
        EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(fd, 4), 0);
        return fd;
    }
    static int connectTo(const std::filesystem::path& path) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(path);
        EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        return fd;
    }
};

}  // namespace tests
