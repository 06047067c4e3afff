// SPDX-License-Identifier: MIT
// Folder listings that take several reads, against the real kernel.
#include "posix_folder_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "many_descriptors.h"
#include "posix_unique_fd.h"

namespace {

std::multiset<std::string> listed(const char* path, platform::ListingEnd end) {
    const platform::UniqueFd folder(open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::multiset<std::string> names;
    EXPECT_TRUE(folder);
    EXPECT_TRUE(platform::listFolder(
        folder.get(), [&](std::string_view name, unsigned char) { names.emplace(name); }, end));
    return names;
}

// Every name once, however the end is told, in a folder of long names that
// fills several reads, and in procfs, where a read that leaves room ends it.
TEST(PosixFolderListingTest, EveryNameOnceAcrossSeveralReads) {
    char pattern[] = "/tmp/listing.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder(pattern);
    std::multiset<std::string> expected;
    for (int i = 0; i < 400; ++i) {
        const std::string name = std::to_string(i) + std::string(200, 'n');
        std::ofstream(folder / name).put('x');
        expected.insert(name);
    }
    for (const auto end : {platform::ListingEnd::emptyRead, platform::ListingEnd::shortRead})
        EXPECT_EQ(listed(pattern, end), expected);
    std::filesystem::remove_all(folder);

    // More descriptors than one read names.
    const tests::ManyDescriptors many;
    if (!many.opened()) GTEST_SKIP() << "the descriptor limit leaves no room";
    const auto whole = listed("/proc/self/fd", platform::ListingEnd::emptyRead);
    EXPECT_GT(whole.size(), tests::ManyDescriptors::kCount);
    EXPECT_EQ(listed("/proc/self/fd", platform::ListingEnd::shortRead).size(), whole.size());
}

}  // namespace
