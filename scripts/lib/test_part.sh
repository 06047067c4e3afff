#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The part of the suite that CI runs in a root of another Debian release
# (scripts/test-trixie --part), from the tree's copy there: the build with
# every warning an error, the unit tests, micprobe's end-to-end tests against
# the release's PulseAudio and PipeWire, and focusback's on X11 and on sway
# with the release's XWayland.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/packages.sh
source scripts/lib/build.sh
echo "==> In $(. /etc/os-release && echo "$PRETTY_NAME"): $(c++ --version | head -1)," \
    "$(pulseaudio --version), $(pipewire --version | grep -m1 -o 'libpipewire [0-9.]*')," \
    "$(sway --version), Xwayland $(dpkg-query -W -f='${Version}' xwayland)"
jobs=${JOBS:-$(nproc)}
step "Configuring the release build in build/, warnings as errors" \
    cmake -S . -B build "${RELEASE_CONFIGURATION[@]}" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
step_shown "Building everything in build/" cmake --build build -j "$jobs"
step_shown "The unit tests" ctest --test-dir build --output-on-failure -j "$jobs" -L unit
step_shown "micprobe's end-to-end tests, focusback's on X11 and sway" ctest --test-dir build --output-on-failure \
    -j "$jobs" -R '^e2e\.(micprobe|micprobe_protocol|micprobe_apps|focusback|focusback_sway)$'
