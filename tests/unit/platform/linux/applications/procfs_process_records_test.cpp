// SPDX-License-Identifier: MIT
// A process's records, read from a root: a file where a record should be,
// and the processes of a sandboxed app.
#include "procfs_process_records.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "desktop_fixture.h"
#include "xdg_desktop_registry.h"

namespace {

using namespace platform::xdg;
using tests::kRoot;

TEST(ProcessRecordsTest, AFifoInARecordsPlaceIsNoRecordAndNoWait) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("records-" + std::to_string(getpid()));
    fs::create_directories(root / "proc/300/root");
    fs::create_directories(root / "share/applications");
    ASSERT_EQ(mkfifo((root / "proc/300/root/.flatpak-info").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((root / "share/applications/org.example.Fifo.desktop").c_str(), 0600), 0);

    platform::ProcfsProcessRecords records(root.string(), 300, std::nullopt);
    EXPECT_EQ(records.flatpakInfo(), std::nullopt);
    fs::create_directories(root / "bin");
    { std::ofstream program(root / "bin/program"); }
    fs::permissions(root / "bin/program", fs::perms::owner_all);

    DesktopEntryRegistry registry({root.string(), {"/share"}, {"/bin"}, {}});
    EXPECT_EQ(registry.entry("org.example.Fifo"), nullptr);
    EXPECT_EQ(registry.soleEntryRunning("/bin/program"), std::nullopt) << "the listing reads no fifo either";
    fs::remove_all(root);
}

TEST(SandboxProcessesTest, FindsTheAppsProcessesByTheirInnermostPid) {
    const auto found = [](const char* appId, std::int32_t namespacePid) {
        auto pids = platform::flatpakProcessesWithNamespacePid(kRoot, appId, namespacePid);
        std::sort(pids.begin(), pids.end());
        return pids;
    };
    using Pids = std::vector<std::int32_t>;
    EXPECT_EQ(found("org.example.Flat", 2), Pids{201}) << "202 is another app's, 203 is in no namespace";
    EXPECT_EQ(found("org.example.Flat", 5), (Pids{204, 205})) << "the last NSpid counts, however deep";
    EXPECT_EQ(found("org.example.Flat", 17), Pids{});
    EXPECT_EQ(found("org.example.Other", 2), Pids{202});
}

}  // namespace
