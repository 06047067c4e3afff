// SPDX-License-Identifier: MIT
#pragma once
// KWin keeps a loaded script until it is told to unload it, and a script of
// ours that outlived its run would stay connected to KWin's signals, calling
// a bus name that is gone. The guard is a process of our own that waits on a
// pipe only the run holds open: however the run ends, a kill included, the
// pipe's end wakes it, and unless the run said it cleaned up itself, it
// unloads the scripts by name on a bus connection of its own, then exits.
#include <sys/types.h>

#include <string>
#include <vector>

#include "posix_unique_fd.h"

namespace platform {

class KwinScriptGuard {
public:
    // Starts the guard for the scripts named `pluginNames` in the KWin at bus
    // name `kwin`; a guard that could not start guards nothing.
    KwinScriptGuard(const std::string& kwin, const std::vector<std::string>& pluginNames);
    // Tells the guard that the run unloaded its scripts itself.
    ~KwinScriptGuard();
    KwinScriptGuard(const KwinScriptGuard&) = delete;
    KwinScriptGuard& operator=(const KwinScriptGuard&) = delete;

private:
    UniqueFd pipe_;  // the write end; the guard holds the read end
};

}  // namespace platform
