// SPDX-License-Identifier: MIT
// Mapping the pid a sandboxed client states to its host process.
#include "pulse_sandbox_claims.h"

#include <gtest/gtest.h>

namespace {

using platform::pulse::CaptureProcess;
using Pid = std::optional<std::int32_t>;

CaptureProcess sandboxed(const char* appId, std::int32_t claimed, bool running = true) {
    return {running, std::nullopt, appId, appId, claimed, {}};
}

// org.example.App runs host pids 500 (namespace pid 2) and 600 and 601 (both
// namespace pid 3); 700 is org.example.App's too at namespace pid 4 but holds
// no connection; 500 holds one connection, 600 and 601 one each.
platform::pulse::SandboxHost host() {
    return {[](const std::string& appId, std::int32_t namespacePid) -> std::vector<std::int32_t> {
                if (appId != "org.example.App") return {};
                if (namespacePid == 2) return {500};
                if (namespacePid == 3) return {600, 601};
                if (namespacePid == 4) return {700};
                return {};
            },
            [](std::int32_t pid, std::size_t count) { return count <= (pid == 700 ? 0u : 1u); }};
}

std::vector<Pid> pidsOf(const std::vector<CaptureProcess>& processes) {
    std::vector<Pid> pids;
    for (const auto& process : processes) pids.push_back(process.pid);
    return pids;
}

TEST(SandboxClaimsTest, OneConnectedProcessOfTheAppConfirmsTheClaim) {
    const struct {
        const char* what;
        CaptureProcess process;
        Pid pid;
    } cases[] = {
        {"one process of the app", sandboxed("org.example.App", 2), 500},
        {"two processes of the app", sandboxed("org.example.App", 3), std::nullopt},
        {"a process without a connection", sandboxed("org.example.App", 4), std::nullopt},
        {"no process with that pid", sandboxed("org.example.App", 9), std::nullopt},
        {"another app's claim", sandboxed("org.example.Other", 2), std::nullopt},
        {"no app id vouched (PulseAudio)", {true, std::nullopt, "org.example.App", std::nullopt, 2, {}}, std::nullopt},
        {"a pid already trusted", {true, 42, std::nullopt, "org.example.App", 2, {}}, 42},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pidsOf(withSandboxedClaims({c.process}, host())), std::vector<Pid>{c.pid}) << c.what;
}

TEST(SandboxClaimsTest, MoreClaimsThanConnectionsConfirmNone) {
    EXPECT_EQ(pidsOf(withSandboxedClaims({sandboxed("org.example.App", 2), sandboxed("org.example.App", 2)}, host())),
              (std::vector<Pid>{std::nullopt, std::nullopt}));
}

TEST(SandboxClaimsTest, AMappedClaimJoinsItsProcessesRecord) {
    CaptureProcess native{false, 500, std::nullopt, "org.example.App", std::nullopt, {}};
    const auto processes = withSandboxedClaims({native, sandboxed("org.example.App", 2, true)}, host());
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_EQ(processes[0].pid, Pid(500));
    EXPECT_TRUE(processes[0].runningInput);
    EXPECT_EQ(processes[0].appId, std::optional<std::string>("org.example.App"));
}

}  // namespace
