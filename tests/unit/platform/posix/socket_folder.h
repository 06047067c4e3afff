// SPDX-License-Identifier: MIT
#pragma once
// A private folder for the sockets a test binds, removed again after it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "posix_unique_fd.h"

namespace tests {

class SocketFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/unix_socket_test.XXXXXX";
        ASSERT_TRUE(mkdtemp(folder));
        folder_ = folder;
    }
    void TearDown() override {
        for (const auto& path : paths_) unlink(path.c_str());
        rmdir(folder_.c_str());
    }
    // A socket bound at a fresh path, listening when asked.
    platform::UniqueFd bound(const std::string& name, bool listening) {
        const std::string path = folder_ + "/" + name;
        paths_.push_back(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        platform::UniqueFd fd{socket(AF_UNIX, SOCK_STREAM, 0)};
        EXPECT_EQ(bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (listening) {
            EXPECT_EQ(listen(fd.get(), 4), 0);
        }
        return fd;
    }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    std::string folder_;
    std::vector<std::string> paths_;
};

}  // namespace tests
