// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <cerrno>
#include <string>

#include "audio_platform.h"
#include "micprobe_run.h"
#include "quiet_process.h"

int main() {
    platform::runQuietly();
    platform::AudioPlatform backend = platform::openAudioPlatform();
    const std::string report =
        micprobe::runReport({*backend.version, *backend.audio, *backend.paths, *backend.applications});
    // Straight to the descriptor: a stream would set up the C++ locales, a
    // tenth of a short run, for one write.
    for (std::size_t written = 0; written < report.size();) {
        const ssize_t count = write(STDOUT_FILENO, report.data() + written, report.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        written += std::size_t(count);
    }
    return 0;
}
