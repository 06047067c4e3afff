// SPDX-License-Identifier: MIT
// The search of PATH's folders for a program.
#include "posix_program_search.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// PATH's folders as exec searches them, with the same answers while a
// folder is asked name by name and once it has been listed.
TEST(ProgramSearchTest, FindsTheFirstExecutableFileOfTheName) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("program-search-" + std::to_string(getpid()));
    const auto file = [&](const fs::path& path, fs::perms perms) {
        fs::create_directories((root / path).parent_path());
        { std::ofstream created(root / path); }
        fs::permissions(root / path, perms);
    };
    file("small/tool", fs::perms::owner_read);  // there, but no program: the search goes on
    file("small/.hidden", fs::perms::owner_all);
    file("big/tool", fs::perms::owner_all);
    file("big/big-only", fs::perms::owner_all);
    for (int i = 0; i < 1500; ++i) file("big/filler-" + std::to_string(i), fs::perms::owner_read);
    fs::create_directory_symlink("small", root / "alias");

    const auto identity = [&](const char* path) { return platform::executableFile(AT_FDCWD, (root / path).c_str()); };
    const auto expectAnswers = [&](platform::ProgramSearch& search, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(search.find("tool"), identity("big/tool"));
        EXPECT_EQ(search.find(".hidden"), identity("small/.hidden"));
        EXPECT_EQ(search.find("big-only"), identity("big/big-only"));
        EXPECT_EQ(search.find("filler-7"), std::nullopt) << "not executable";
        EXPECT_EQ(search.find("nothing"), std::nullopt);
        EXPECT_EQ(search.find(""), std::nullopt);
        EXPECT_EQ(search.find(".."), std::nullopt);
    };
    const auto askMany = [](platform::ProgramSearch& search, int count) {
        for (int i = 0; i < count; ++i) search.find("absent-" + std::to_string(i));
    };
    platform::ProgramSearch search(root.string(), {"/small", "/alias", "/missing", "/big"});
    expectAnswers(search, "every folder asked name by name");
    askMany(search, 100);
    expectAnswers(search, "the small folder listed");
    askMany(search, 3000);
    expectAnswers(search, "the big folder listed too");

    platform::ProgramSearch bigFirst(root.string(), {"/big", "/small"});
    EXPECT_EQ(bigFirst.find("tool"), identity("big/tool"));
    EXPECT_EQ(bigFirst.find(".hidden"), identity("small/.hidden"));
    fs::remove_all(root);
}

}  // namespace
