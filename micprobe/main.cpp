#include <iostream>

#include "audio_platform.h"
#include "micprobe_run.h"
#include "silent_process.h"

int main() {
    platform::silenceStandardError();
    platform::AudioPlatform backend = platform::openAudioPlatform();
    return micprobe::run({*backend.version, *backend.audio, *backend.paths, *backend.applications}, std::cout);
}
