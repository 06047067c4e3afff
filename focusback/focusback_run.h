// SPDX-License-Identifier: MIT
#pragma once
// The whole focusback run: command line, owner selection, activation.
#include <span>
#include <string_view>

#include "run_loop.h"
#include "running_applications.h"
#include "version_gate.h"
#include "window_list.h"

namespace focusback {

struct Platform {
    const platform::VersionGate& version;
    platform::WindowList& windows;
    platform::RunningApplications& applications;
    platform::RunLoop& runLoop;
};

// `arguments` holds the invocation name and the arguments. The outcome is
// the returned exit status alone: a run prints nothing.
int run(std::span<const std::string_view> arguments, const Platform& platform);

}  // namespace focusback
