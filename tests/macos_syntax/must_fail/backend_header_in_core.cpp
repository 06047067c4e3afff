// SPDX-License-Identifier: MIT
// compiled as a source of: focusback_core
// A core sees the capability headers only: a backend's header is on the path
// of the library that has it and of what links that library, so a core's
// source that includes one does not compile, on a Mac as here.
#include "run_loop.h"
#ifdef WRONG
#include "appkit_services.h"
#endif

bool hasRunLoop(const platform::RunLoop* loop) {
    return loop != nullptr;
}
