# SPDX-License-Identifier: MIT
# The release build in build/ that every script shares, with the C++ runtime
# built into the programs as the README's release build has it.
#   build_release [TARGET...]    (everything when no target is named)
# JOBS sets the number of parallel build jobs (all processors by default).
source "$(dirname "${BASH_SOURCE[0]}")/steps.sh"

# The release build's optimisation, whose analyses some warnings need,
# without its debug information, which a third of the build time goes to
# (the sanitizer build has it, for the findings' stacks).
RELEASE_CONFIGURATION=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DBUILD_TESTING=ON -DSTATIC_RUNTIME=ON)
build_release() {
    step "Configuring the release build in build/" cmake -S . -B build "${RELEASE_CONFIGURATION[@]}"
    step_shown "Building ${*:-everything} in build/" cmake --build build -j "${JOBS:-$(nproc)}" ${1:+--target "$@"}
}

# The builds the benchmarks compare:
#   build-bench/          the README's plain build (Release, the C++ runtime
#                         built in where the toolchain has it), with the
#                         benchmarks' runner and floors and the test tools;
#   build-bench-package/  the Debian package's build: debhelper's build type
#                         None, dpkg-buildflags' flags with hardening=+all,
#                         the shared C++ runtime.
#   build_bench TARGET...            build_bench_package TARGET...
build_bench() {
    step "Configuring the plain build in build-bench/" cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
    step "Building $* in build-bench/" cmake --build build-bench -j "${JOBS:-$(nproc)}" --target bench_runner "$@"
}
build_bench_package() {
    local flags=(env DEB_BUILD_MAINT_OPTIONS=hardening=+all)
    step "Configuring the package-style build in build-bench-package/" env \
        CFLAGS="$("${flags[@]}" dpkg-buildflags --get CFLAGS) $("${flags[@]}" dpkg-buildflags --get CPPFLAGS)" \
        CXXFLAGS="$("${flags[@]}" dpkg-buildflags --get CXXFLAGS) $("${flags[@]}" dpkg-buildflags --get CPPFLAGS)" \
        LDFLAGS="$("${flags[@]}" dpkg-buildflags --get LDFLAGS)" \
        cmake -S . -B build-bench-package -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DSTATIC_RUNTIME=OFF \
        -DGNOME_EXTENSION_ZIPS=OFF
    step "Building $* in build-bench-package/" cmake --build build-bench-package -j "${JOBS:-$(nproc)}" --target "$@"
}
