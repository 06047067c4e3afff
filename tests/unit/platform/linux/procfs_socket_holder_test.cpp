// SPDX-License-Identifier: MIT
// Which process holds a listening socket, against the real kernel.
#include "procfs_socket_holder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "../posix/socket_folder.h"

namespace {

using ProcfsSocketHolderTest = tests::SocketFolder;

TEST_F(ProcfsSocketHolderTest, AProcessHoldsTheListeningSocketItHasOpen) {
    const auto listener = bound("held", true);
    const auto notListening = bound("bound-only", false);
    EXPECT_TRUE(platform::holdsListeningSocket(getpid(), path("held")));
    EXPECT_FALSE(platform::holdsListeningSocket(getpid(), path("bound-only")));
    EXPECT_FALSE(platform::holdsListeningSocket(getpid(), path("nothing")));
    EXPECT_FALSE(platform::holdsListeningSocket(getppid(), path("held")));
    // The path is compared once its links are resolved.
    const std::string link = path("link");
    ASSERT_EQ(symlink(path("held").c_str(), link.c_str()), 0);
    paths_.push_back(link);
    EXPECT_TRUE(platform::holdsListeningSocket(getpid(), link));
}

}  // namespace
