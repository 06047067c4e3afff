// SPDX-License-Identifier: MIT
#pragma once
// KWin keeps a loaded script until it is told to unload it, and a script of
// ours that outlived its run would stay connected to KWin's signals, calling
// a bus name that is gone. The guard is a process of our own that waits on a
// pipe only the run holds open: however the run ends, a kill included, the
// pipe's end wakes it, and unless the run said it cleaned up itself, it
// unloads the scripts by name on a bus connection of its own, then exits.
// It is started before the run connects to the bus, while the process is
// small and the fork cheap; KWin's bus name follows through the pipe, before
// any script is loaded.
#include <sys/types.h>

#include <string>
#include <vector>

#include "posix_unique_fd.h"

namespace platform {

class KwinScriptGuard {
public:
    // Starts the guard for the scripts named `pluginNames`; a guard that could
    // not start guards nothing.
    explicit KwinScriptGuard(const std::vector<std::string>& pluginNames);
    // The KWin at bus name `kwin` is the one to unload them from; true when
    // the guard was told (before a script is loaded: else it would not be
    // unloaded should the run be killed).
    bool watch(const std::string& kwin);
    // Tells the guard that the run unloaded its scripts itself.
    ~KwinScriptGuard();
    KwinScriptGuard(const KwinScriptGuard&) = delete;
    KwinScriptGuard& operator=(const KwinScriptGuard&) = delete;

private:
    UniqueFd pipe_;  // the write end; the guard holds the read end
};

}  // namespace platform
