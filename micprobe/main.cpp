// SPDX-License-Identifier: MIT
#include <iostream>

#include "audio_platform.h"
#include "micprobe_run.h"
#include "quiet_process.h"

// Opens the audio backend and keeps it alive while the run uses its services by reference.
int main() {
    platform::runQuietly();
    platform::AudioPlatform backend = platform::openAudioPlatform();
    return micprobe::run({*backend.version, *backend.audio, *backend.paths, *backend.applications}, std::cout);
}
