// micprobe's platform on a Linux desktop: the sound server's recording
// clients through libpulse, executable paths from /proc, and no application
// registry yet.
#include <chrono>

#include "audio_platform.h"
#include "dummy_running_applications.h"
#include "process_object_table.h"
#include "procfs_local_host.h"
#include "procfs_process_path.h"
#include "pulse_server_snapshot.h"

namespace platform {
namespace {
// Connecting and every query together; a hung server costs no more than this.
constexpr auto kServerBudget = std::chrono::seconds(1);
}  // namespace

AudioPlatform openAudioPlatform() {
    auto load = [] {
        const auto snapshot = pulse::takeServerSnapshot(kServerBudget);
        return snapshot ? pulse::captureProcesses(*snapshot, ProcfsLocalHost()) : std::vector<pulse::CaptureProcess>{};
    };
    return {
        // The server lists recording processes, as Core Audio does from 14.2 on.
        std::make_unique<EquivalentVersionGate>(OperatingSystemVersion{14, 2, 0}),
        std::make_unique<ProcessObjectTable>(load),
        std::make_unique<ProcfsProcessPath>(),
        std::make_unique<DummyRunningApplications>(),
    };
}

}  // namespace platform
