// SPDX-License-Identifier: MIT
#pragma once
// A process's records in /proc, under a root folder ("" for this system),
// each read when a rule first asks for it; and the search for the host
// process behind a pid stated inside a Flatpak sandbox.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "xdg_application_rules.h"

namespace platform {

class ProcfsProcessRecords final : public xdg::ProcessRecords {
public:
    // Where the run already reads executables once per process, `executableOf`
    // answers for /proc/PID/exe.
    using ExecutableOf = std::function<std::optional<std::string>(std::int32_t pid)>;

    ProcfsProcessRecords(std::string root, std::int32_t pid, std::optional<xdg::ServerAppId> serverAppId,
                         ExecutableOf executableOf = {})
        : root_(std::move(root)),
          pid_(pid),
          serverAppId_(std::move(serverAppId)),
          executableOf_(std::move(executableOf)) {}

    std::optional<std::string> flatpakInfo() override;
    std::optional<std::string> cgroups() override;
    std::optional<std::string> environment() override;
    std::optional<std::string> executable() override;
    std::optional<xdg::ServerAppId> serverAppId() override { return serverAppId_; }
    bool isFolder(const std::string& path) override;
    bool isFile(const std::string& path) override;

private:
    std::string entry(const char* name) const;

    std::string root_;
    std::int32_t pid_;
    std::optional<xdg::ServerAppId> serverAppId_;
    ExecutableOf executableOf_;
};

// The processes of this system (under `root`) in a pid namespace below its
// own whose innermost namespace pid is `namespacePid`.
std::vector<std::int32_t> processesWithNamespacePid(
    const std::string& root, std::int32_t namespacePid,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

// The processes of this system (under `root`) that run sandboxed as the
// Flatpak app `appId` and whose innermost namespace pid is `namespacePid`.
std::vector<std::int32_t> flatpakProcessesWithNamespacePid(const std::string& root, const std::string& appId,
                                                           std::int32_t namespacePid);

}  // namespace platform
