// SPDX-License-Identifier: MIT
#include "micprobe_run.h"

#include <vector>

#include "audio_platform.h"
#include "identity.h"
#include "process_scan.h"
#include "report_json.h"

namespace micprobe {

std::string runReport(const Platform& platform) {
    std::vector<InputProcess> processes;
    if (platform.version.isAtLeast(platform::kProcessObjectsSince)) {
        for (const platform::AudioObjectId object : processObjects(platform.audio)) {
            if (!isRunningInput(platform.audio, object)) continue;
            const auto pid = processPid(platform.audio, object);
            if (!pid) continue;
            processes.push_back(
                describe(*pid, processBundleId(platform.audio, object), platform.applications, platform.paths));
        }
    }
    return reportText(processes);
}

}  // namespace micprobe
