# SPDX-License-Identifier: MIT
# The release build in build/ that every script shares, with the C++ runtime
# built into the programs as the README's release build has it.
#   build_release [TARGET...]    (everything when no target is named)
# JOBS sets the number of parallel build jobs (all processors by default).
source "$(dirname "${BASH_SOURCE[0]}")/steps.sh"

build_release() {
    step "Configuring the release build in build/" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DSTATIC_RUNTIME=ON
    step_shown "Building ${*:-everything} in build/" cmake --build build -j "${JOBS:-$(nproc)}" ${1:+--target "$@"}
}
