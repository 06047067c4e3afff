// SPDX-License-Identifier: MIT
#pragma once
// The running applications of a Linux desktop: a process is an application
// when the desktop's own records tie it to an installed desktop entry.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "procfs_process_records.h"
#include "running_applications.h"
#include "xdg_desktop_registry.h"

namespace platform {

class XdgRunningApplications final : public RunningApplications {
public:
    // The app id that the sound server reported for a pid, if any.
    using ServerAppIds = std::function<std::optional<xdg::ServerAppId>(std::int32_t pid)>;

    XdgRunningApplications(xdg::XdgLayout layout, ServerAppIds serverAppIds,
                           ProcfsProcessRecords::ExecutableOf executableOf = {})
        : root_(layout.root),
          registry_(std::move(layout)),
          serverAppIds_(std::move(serverAppIds)),
          executableOf_(std::move(executableOf)) {}

    std::unique_ptr<RunningApplication> runningApplicationWithProcessIdentifier(std::int32_t pid) override;
    // One small step of the registry's reading that lookups may need, for
    // time spent waiting anyway; false once nothing is left.
    bool prepareLookups() { return registry_.prepareLookupByExecutable(); }
    // No window system is asked here.
    std::unique_ptr<RunningApplication> frontmostApplication() override { return nullptr; }

private:
    std::string root_;
    xdg::DesktopEntryRegistry registry_;
    ServerAppIds serverAppIds_;
    ProcfsProcessRecords::ExecutableOf executableOf_;
};

}  // namespace platform
