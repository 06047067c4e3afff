# The release build in build/ that every script shares, with the C++ runtime
# built into the programs as the README's release build has it.
#   build_release [TARGET...]    (everything when no target is named)

build_release() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATIC_RUNTIME=ON >/dev/null
    cmake --build build -j "$(nproc)" ${1:+--target "$@"}
}
