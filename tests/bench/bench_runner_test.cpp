// SPDX-License-Identifier: MIT
// The runner's arithmetic over tables of rounds, its outcome checks, and
// that a whole run of it fails a round whose outcome is wrong.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_stats.h"

extern char** environ;

namespace {

TEST(BenchStats, MedianOfOddEvenAndNoValues) {
    struct Case {
        std::vector<double> values;
        double median;
    };
    const Case cases[] = {{{3, 1, 2}, 2}, {{4, 1, 3, 2}, 2.5}, {{7}, 7}, {{5, 5, 1, 9}, 5}};
    for (const auto& c : cases) {
        auto values = c.values;
        EXPECT_DOUBLE_EQ(bench_median(values.data(), values.size()), c.median);
    }
    EXPECT_TRUE(std::isnan(bench_median(nullptr, 0)));
}

// The median of per-round ratios is not the ratio of the medians: a row
// twice as fast as its reference in most rounds is 0.5 whatever the
// rounds' spread.
TEST(BenchStats, RatioMedianIsPerRoundOverCountedRounds) {
    struct Case {
        std::vector<double> times;  // rounds of (row, reference)
        std::vector<bool> counted;
        double ratio;
    };
    const Case cases[] = {
        {{1, 2, 10, 20, 100, 150}, {true, true, true}, 0.5},
        // The medians would give 10 / 20; per round: 0.5, 0.5, 2.
        {{1, 2, 10, 20, 200, 100}, {true, true, true}, 0.5},
        // A round whose outcome was wrong counts for nothing.
        {{1, 2, 10, 20, 90, 10}, {true, true, false}, 0.5},
        {{1, 4, 3, 4}, {true, true}, 0.5},
    };
    for (const auto& c : cases) {
        const std::size_t rounds = c.counted.size();
        const std::unique_ptr<bool[]> counted(new bool[rounds]);
        for (std::size_t i = 0; i < rounds; ++i) counted[i] = c.counted[i];
        EXPECT_DOUBLE_EQ(bench_ratio_median(c.times.data(), counted.get(), rounds, 2, 0, 1), c.ratio);
        EXPECT_DOUBLE_EQ(bench_ratio_median(c.times.data(), counted.get(), rounds, 2, 1, 1), 1.0);
    }
    const bool none[] = {false};
    const double times[] = {1, 2};
    EXPECT_TRUE(std::isnan(bench_ratio_median(times, none, 1, 2, 0, 1)));
}

TEST(BenchStats, PidsMatchExactlyTheExpectedSet) {
    struct Case {
        const char* output;
        std::vector<long> expected;
        bool match;
    };
    const Case cases[] = {
        {"[]\n", {}, true},
        {"[{\"pid\":12,\"name\":\"a\"},{\"pid\":3}]\n", {3, 12}, true},
        {"[{\"pid\":12}]\n", {12, 3}, false},                // one missing
        {"[{\"pid\":12},{\"pid\":3}]\n", {12}, false},       // one too many
        {"[{\"pid\":12},{\"pid\":12}]\n", {12, 12}, false},  // a process twice
        {"[{\"pid\":123}]\n", {12}, false},
        {"[{\"pid\":12}]", {12}, false},        // no line feed
        {"[{\"pid\":12}]\n[]\n", {12}, false},  // two lines
        {"{\"pid\":12}\n", {12}, false},        // not an array
        {"[{\"pid\":\"12\"}]\n", {12}, false},  // not a number
        {"", {}, false},
    };
    for (const auto& c : cases) {
        const std::string output = c.output;
        EXPECT_EQ(bench_pids_match(output.data(), output.size(), c.expected.data(), c.expected.size()), c.match)
            << output;
    }
}

TEST(BenchStats, OccurrencesDoNotOverlap) {
    const std::string text = "aaa \"index\": 1, \"index\": 2";
    EXPECT_EQ(bench_occurrences(text.data(), text.size(), "\"index\":"), 2u);
    EXPECT_EQ(bench_occurrences(text.data(), text.size(), "aa"), 1u);
    EXPECT_EQ(bench_occurrences(text.data(), text.size(), "none"), 0u);
    EXPECT_EQ(bench_occurrences("", 0, "a"), 0u);
}

struct RunnerOutcome {
    int status = -1;
    std::string table;
};

// Runs the runner with `arguments`, or with `withRunner` false the command
// they name.
RunnerOutcome runRunner(std::vector<std::string> arguments, bool withRunner = true) {
    if (withRunner) arguments.insert(arguments.begin(), BENCH_RUNNER);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    char outputPath[] = "/tmp/bench-runner-test-XXXXXX";
    const int output = mkstemp(outputPath);
    unlink(outputPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    RunnerOutcome outcome;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    char buffer[4096];
    ssize_t got = 0;
    lseek(output, 0, SEEK_SET);
    while ((got = read(output, buffer, sizeof buffer)) > 0) outcome.table.append(buffer, std::size_t(got));
    close(output);
    return outcome;
}

// Each case: one row under test beside a floor that always succeeds; the
// row's "wrong" cell and the runner's status.
TEST(BenchRunner, FailsEveryRoundWhoseOutcomeIsWrong) {
    struct Case {
        std::vector<std::string> row;
        const char* wrongCell;
        int status;
    };
    const Case cases[] = {
        {{"--run", "true", ";"}, "| 0 |", 0},
        {{"--run", "false", ";"}, "| 3 |", 1},
        {{"--status", "1", "--run", "false", ";"}, "| 0 |", 0},
        {{"--stdout-empty", "--run", "echo", "x", ";"}, "| 3 |", 1},
        {{"--stdout-pids", "7 8", "--run", "printf", "[{\"pid\":8},{\"pid\":7}]\\n", ";"}, "| 0 |", 0},
        {{"--stdout-pids", "7", "--run", "printf", "[{\"pid\":8}]\\n", ";"}, "| 3 |", 1},
        {{"--stdout-count", "x", "2", "--run", "echo", "x x", ";"}, "| 0 |", 0},
        {{"--stdout-has", "y", "--run", "echo", "x", ";"}, "| 3 |", 1},
        {{"--check", "false", ";", "--run", "true", ";"}, "| 3 |", 1},
        // A row's own environment and command before each run.
        {{"--env", "BENCH_ROW=yes", "--stdout-has", "BENCH_ROW=yes", "--run", "env", ";"}, "| 0 |", 0},
        {{"--before", "false", ";", "--run", "true", ";"}, "| 3 |", 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"--rounds", "2",       "--warmup", "1",    "--cpu", "none",  "--row",
                                           "floor",    "--floor", "--run",    "true", ";",     "--row", "tested"};
        arguments.insert(arguments.end(), c.row.begin(), c.row.end());
        const auto outcome = runRunner(arguments);
        EXPECT_EQ(outcome.status, c.status) << c.row.front();
        const auto line = outcome.table.find("| tested |");
        ASSERT_NE(line, std::string::npos) << outcome.table;
        const auto end = outcome.table.find('\n', line);
        const std::string rowLine = outcome.table.substr(line, end - line);
        EXPECT_EQ(rowLine.substr(rowLine.size() - std::string(c.wrongCell).size()), c.wrongCell) << rowLine;
        // A wrong round is not counted; a right run is.
        EXPECT_NE(outcome.table.find(c.status ? "0 of 2 rounds counted" : "2 of 2 rounds counted"), std::string::npos)
            << outcome.table;
    }
}

TEST(BenchRunner, ACommandBeforeEachRunThatFailsFailsTheRound) {
    const auto outcome = runRunner({"--rounds", "2", "--warmup", "0", "--cpu", "none", "--before", "false", ";",
                                    "--row", "floor", "--floor", "--run", "true", ";"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.table.find("0 of 2 rounds counted"), std::string::npos) << outcome.table;
}

// A script that does its own steps: its answers decide, and a round whose
// check it refuses is not counted.
TEST(BenchRunner, AControllingScriptsAnswersDecide) {
    struct Case {
        const char* script;
        int status;
        const char* counted;
    };
    const Case cases[] = {
        {"while read -r step rest <&4; do echo ok; done", 0, "2 of 2 rounds counted"},
        {"while read -r step status rest <&4; do [ \"$step $status\" = \"check 0\" ] && echo no || echo ok; done", 1,
         "0 of 2 rounds counted"},
        {"while read -r step rest <&4; do [ \"$step\" = before ] && echo no || echo ok; done", 1,
         "0 of 2 rounds counted"},
    };
    for (const auto& c : cases) {
        // The script answers on the runner's standard input what the
        // runner asks on its descriptor 3.
        std::string command = std::string("coproc R { \"$0\" --control --rounds 2 --warmup 0 --cpu none ") +
                              "--row floor --floor --run true \\; 3>&1 >\"$1\"; }; pid=$R_PID; exec 4<&${R[0]}; { " +
                              c.script + "; } >&${R[1]}; wait $pid";
        char tablePath[] = "/tmp/bench-runner-table-XXXXXX";
        close(mkstemp(tablePath));
        const auto outcome = runRunner({"/bin/bash", "-c", command, BENCH_RUNNER, tablePath}, false);
        std::string table;
        if (FILE* file = std::fopen(tablePath, "r")) {
            char buffer[4096];
            table.append(buffer, std::fread(buffer, 1, sizeof buffer, file));
            std::fclose(file);
        }
        unlink(tablePath);
        EXPECT_EQ(outcome.status, c.status) << c.script;
        EXPECT_NE(table.find(c.counted), std::string::npos) << c.script << "\n" << table;
    }
}

TEST(BenchRunner, UsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--row", "a"},
        {"--row", "a", "--run", "true"},  // no closing ';'
        {"--row", "a", "--floor", "--run", "true", ";", "--row", "b", "--floor", "--run", "true", ";"},
        {"--floor"},
        {"--rounds", "0", "--row", "a", "--run", "true", ";"},
    };
    for (const auto& arguments : cases) EXPECT_EQ(runRunner(arguments).status, 2);
}

}  // namespace
