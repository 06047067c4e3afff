// SPDX-License-Identifier: MIT
#include "identity.h"

#include <gtest/gtest.h>

#include "fake_process_path.h"
#include "fake_running_applications.h"

namespace {

using fakes::FakeApplicationInfo;
using std::nullopt;
using Text = std::optional<std::string>;

struct DescribeCase {
    const char* name;
    std::optional<FakeApplicationInfo> application;
    Text executable;  // what the kernel reports, when anything
    Text givenBundleId;
    Text bundleId, displayName, path;    // expected
    std::vector<std::string> questions;  // expected questions to the handle, besides the lookup
    bool pathQueried;
};

void PrintTo(const DescribeCase& c, std::ostream* os) {
    *os << c.name;
}

class DescribeTest : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeTest, ResolvesAndAsksOnlyWhatItUses) {
    const DescribeCase& c = GetParam();
    fakes::FakeRunningApplications applications;
    fakes::FakeProcessPath paths;
    constexpr std::int32_t pid = 321;
    if (c.application) applications.applications[pid] = *c.application;
    if (c.executable) paths.paths[pid] = *c.executable;

    const micprobe::InputProcess record = micprobe::describe(pid, c.givenBundleId, applications, paths);

    EXPECT_EQ(record.pid(), pid);
    EXPECT_EQ(record.bundleId(), c.bundleId);
    EXPECT_EQ(record.name(), c.displayName);
    EXPECT_EQ(record.path(), c.path);

    std::map<std::string, int> expectedQuestions{{"lookup", 1}};
    for (const auto& q : c.questions) ++expectedQuestions[q];
    EXPECT_EQ(applications.questions, expectedQuestions);
    EXPECT_EQ(paths.calls.size(), c.pathQueried ? 1u : 0u);
}

const FakeApplicationInfo kBundled{"/Applications/Recorder.app", "Recorder", "com.example.recorder"};

INSTANTIATE_TEST_SUITE_P(
    Table, DescribeTest,
    ::testing::Values(
        DescribeCase{"NoApplication", nullopt, "/usr/bin/rec", nullopt, nullopt, "rec", "/usr/bin/rec", {}, true},
        DescribeCase{"NoApplicationNoPath", nullopt, nullopt, "com.given", "com.given", nullopt, nullopt, {}, true},
        DescribeCase{"BundleAndName",
                     kBundled,
                     "/unused",
                     nullopt,
                     "com.example.recorder",
                     "Recorder",
                     "/Applications/Recorder.app",
                     {"bundlePath", "localizedName", "bundleIdentifier"},
                     false},
        DescribeCase{"BundleWithoutNameIsNamedAfterTheBundle",
                     FakeApplicationInfo{"/Applications/Voice Memos.app", nullopt, nullopt},
                     nullopt,
                     nullopt,
                     nullopt,
                     "Voice Memos.app",
                     "/Applications/Voice Memos.app",
                     {"bundlePath", "localizedName", "bundleIdentifier"},
                     false},
        DescribeCase{"NoBundleUsesExecutableAndName",
                     FakeApplicationInfo{nullopt, "Helper", "com.example.helper"},
                     "/opt/helper/bin/helperd",
                     nullopt,
                     "com.example.helper",
                     "Helper",
                     "/opt/helper/bin/helperd",
                     {"bundlePath", "localizedName", "bundleIdentifier"},
                     true},
        DescribeCase{"NoBundleNoName",
                     FakeApplicationInfo{},
                     "/opt/x/daemon",
                     nullopt,
                     nullopt,
                     "daemon",
                     "/opt/x/daemon",
                     {"bundlePath", "localizedName", "bundleIdentifier"},
                     true},
        DescribeCase{"NoBundleNoNameNoPath",
                     FakeApplicationInfo{},
                     nullopt,
                     nullopt,
                     nullopt,
                     nullopt,
                     nullopt,
                     {"bundlePath", "localizedName", "bundleIdentifier"},
                     true},
        DescribeCase{"EmptyNameIsKept",
                     FakeApplicationInfo{"/Applications/A.app", "", nullopt},
                     nullopt,
                     nullopt,
                     nullopt,
                     "",
                     "/Applications/A.app",
                     {"bundlePath", "localizedName", "bundleIdentifier"},
                     false},
        DescribeCase{"EmptyApplicationBundleIdIsKept",
                     FakeApplicationInfo{"/Applications/A.app", "A", ""},
                     nullopt,
                     nullopt,
                     "",
                     "A",
                     "/Applications/A.app",
                     {"bundlePath", "localizedName", "bundleIdentifier"},
                     false},
        DescribeCase{"GivenBundleIdWinsAndTheApplicationIsNotAsked",
                     kBundled,
                     nullopt,
                     "com.from.audio",
                     "com.from.audio",
                     "Recorder",
                     "/Applications/Recorder.app",
                     {"bundlePath", "localizedName"},
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExecutablePathTest, KernelResults) {
    struct Case {
        const char* name;
        Text kernel;
        Text expected;
    };
    const std::string longest = "/" + std::string(4094, 'a');  // 4095 bytes and the zero byte fill the buffer
    const Case cases[] = {
        {"fails", nullopt, nullopt},
        {"empty result means no path", "", nullopt},
        {"longest that fits", longest, longest},
        {"ill-formed byte replaced", "/tmp/a\xFFz", "/tmp/a\xEF\xBF\xBDz"},
        {"truncated sequence replaced", "/tmp/\xE2\x82", "/tmp/\xEF\xBF\xBD"},
        {"well-formed kept", "/tmp/caf\xC3\xA9", "/tmp/caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeProcessPath paths;
        if (c.kernel) paths.paths[9] = *c.kernel;
        EXPECT_EQ(micprobe::executablePath(paths, 9), c.expected);
    }
}

TEST(ExecutablePathTest, APathWithoutZeroByteIsCutAtTheBufferEnd) {
    fakes::FakeProcessPath paths;
    paths.paths[9] = "ignored";
    paths.leaveNoZeroByte = true;
    EXPECT_EQ(micprobe::executablePath(paths, 9), std::string(4096, 'x'));
}

TEST(LastPathComponentTest, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/parecord", "parecord"},
        {"/Applications/Recorder.app", "Recorder.app"},
        {"/Applications/Recorder.app/", "Recorder.app"},
        {"/x", "x"},
        {"/", "/"},
    };
    for (const auto& [path, component] : cases) EXPECT_EQ(micprobe::lastPathComponent(path), component) << path;
}

}  // namespace
