// SPDX-License-Identifier: MIT
// What the process cache reads from /proc, against the real kernel.
#include "procfs_process_cache.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "procfs_process_records.h"
#include "xdg_desktop_registry.h"

namespace {

namespace fs = std::filesystem;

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

}  // namespace
