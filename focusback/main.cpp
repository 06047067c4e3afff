// SPDX-License-Identifier: MIT
#include <string_view>
#include <vector>

#include "focusback_run.h"
#include "quiet_process.h"
#include "window_platform.h"

int main(int argc, char** argv) {
    platform::runQuietly();
    const std::vector<std::string_view> arguments(argv, argv + argc);
    platform::WindowPlatform backend = platform::openWindowPlatform();
    return focusback::run(arguments, {*backend.version, *backend.windows, *backend.applications, *backend.runLoop});
}
