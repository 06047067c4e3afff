// SPDX-License-Identifier: MIT
#include "report_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "input_process.h"

namespace {

using micprobe::InputProcess;
using std::nullopt;

std::string report(const std::vector<InputProcess>& processes) {
    return micprobe::reportText(processes);
}

TEST(ReportJsonTest, WorkedExampleIsByteExact) {
    const std::vector<InputProcess> processes{
        {812, "com.example.recorder", "Recorder", "/Applications/Recorder.app"},
        {9034, nullopt, "rec-daemon", "/usr/local/libexec/rec-daemon"},
    };
    EXPECT_EQ(
        report(processes),
        R"([{"pid":812,"bundleId":"com.example.recorder","name":"Recorder","path":"\/Applications\/Recorder.app"},)"
        R"({"pid":9034,"name":"rec-daemon","path":"\/usr\/local\/libexec\/rec-daemon"}])"
        "\n");
}

TEST(ReportJsonTest, EmptyListIsThreeBytes) {
    EXPECT_EQ(report({}), "[]\n");
}

TEST(ReportJsonTest, AbsentFieldsHaveNoMemberAndEmptyTextIsKept) {
    EXPECT_EQ(report({{7, nullopt, nullopt, nullopt}}), "[{\"pid\":7}]\n");
    EXPECT_EQ(report({{7, nullopt, "", nullopt}}), "[{\"pid\":7,\"name\":\"\"}]\n");
    EXPECT_EQ(report({{2147483647, "", nullopt, nullopt}}), "[{\"pid\":2147483647,\"bundleId\":\"\"}]\n");
}

TEST(ReportJsonTest, EscapesAndRawUtf8) {
    const std::string name = "say \"hi\" \\ caf\xC3\xA9 \xF0\x9F\x8E\xA4 a/b\n\t\x01\x1F\x7F";
    EXPECT_EQ(
        report({{1, nullopt, name, nullopt}}),
        "[{\"pid\":1,\"name\":\"say \\\"hi\\\" \\\\ caf\xC3\xA9 \xF0\x9F\x8E\xA4 a\\/b\\n\\t\\u0001\\u001f\x7F\"}]\n");

    // A real JSON reader gets every text back unchanged.
    const auto parsed = nlohmann::json::parse(micprobe::encodeReport({{1, "com.x/y", name, "/p/q r"}}));
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0]["pid"], 1);
    EXPECT_EQ(parsed[0]["bundleId"], "com.x/y");
    EXPECT_EQ(parsed[0]["name"], name);
    EXPECT_EQ(parsed[0]["path"], "/p/q r");
}

TEST(ReportJsonTest, ManyRecordsStayOnOneCompactLine) {
    std::vector<InputProcess> processes;
    for (int pid = 1; pid <= 500; ++pid)
        processes.emplace_back(pid, "id." + std::to_string(pid), "name " + std::to_string(pid), "/bin/p");
    const std::string out = report(processes);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    EXPECT_EQ(out.back(), '\n');
    const auto parsed = nlohmann::json::parse(out);
    ASSERT_EQ(parsed.size(), 500u);
    EXPECT_EQ(parsed[499]["pid"], 500);
}

TEST(ReportJsonTest, IllFormedUtf8FallsBackToEmptyArray) {
    EXPECT_EQ(report({{1, nullopt, std::string("bad\xC0\xAF"), nullopt}}), "[]\n");
}

}  // namespace
