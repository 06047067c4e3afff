#pragma once
// This machine's own facts about its processes, read from /proc and /etc.
#include "pulse_capture_model.h"

namespace platform {

class ProcfsLocalHost final : public pulse::LocalHost {
public:
    std::int32_t ownPid() const override;
    std::optional<std::string> machineId() const override;
    std::optional<std::string> hostName() const override;
    bool isLiveProcess(std::int32_t pid) const override;
    std::optional<std::string> executableName(std::int32_t pid) const override;
};

// The target of /proc/PID/exe, as the kernel gives it.
std::optional<std::string> procfsExecutable(std::int32_t pid);

}  // namespace platform
