// SPDX-License-Identifier: MIT
// The process-object list is macOS 14.2 and later: naming it on a macOS 12
// target needs an availability check around the use.
#include <CoreAudio/CoreAudio.h>

AudioObjectPropertySelector processListSelector() {
#ifndef WRONG
    if (__builtin_available(macOS 14.2, *))
#endif
        return kAudioHardwarePropertyProcessObjectList;
    return 0;
}
