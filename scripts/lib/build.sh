# The release build in build/ that every script shares.
#   build_release [TARGET...]    (everything when no target is named)

build_release() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
    cmake --build build -j "$(nproc)" ${1:+--target "$@"}
}
