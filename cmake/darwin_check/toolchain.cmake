# SPDX-License-Identifier: MIT
# Configures the project for macOS on a Linux machine, so that CMake's own
# model of the Apple build (its file API's code model: each target's
# sources, include paths, defines, options and language) can be read and
# each source compiled as a Mac would compile it (tests/macos_syntax):
#   cmake -S . -B build-darwin --toolchain cmake/darwin_check/toolchain.cmake -DBUILD_TESTING=ON
# The configuration is read, never built: it has no Apple linker, lipo or
# codesign. Everything the project itself decides (CMAKE_OSX_ARCHITECTURES,
# the deployment target, the targets and their flags) is left to it.
include("${CMAKE_CURRENT_LIST_DIR}/darwin_on_linux.cmake")
if(NOT DARWIN_CHECK_LLVM_ROOT)
  message(FATAL_ERROR "The Darwin configuration needs clang++, llvm-nm and libc++'s headers of one LLVM "
                      "(Debian: clang, llvm, libc++-dev of the same version)")
endif()

set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 21.0)  # macOS 12, the oldest the programs run on
set(CMAKE_C_COMPILER "${DARWIN_CHECK_LLVM_ROOT}/bin/clang")
set(CMAKE_CXX_COMPILER "${DARWIN_CHECK_LLVM_ROOT}/bin/clang++")
set(CMAKE_OBJCXX_COMPILER "${DARWIN_CHECK_LLVM_ROOT}/bin/clang++")
set(CMAKE_AR "${DARWIN_CHECK_LLVM_ROOT}/bin/llvm-ar")
set(CMAKE_RANLIB "${DARWIN_CHECK_LLVM_ROOT}/bin/llvm-ranlib")
set(CMAKE_INSTALL_NAME_TOOL "${DARWIN_CHECK_LLVM_ROOT}/bin/llvm-install-name-tool")
# Our declarations are the SDK: the path CMake hands every compile as -isysroot.
set(CMAKE_OSX_SYSROOT "${DARWIN_CHECK_DECLARATIONS}")
# CMake's compiler checks would link a universal program, which needs the
# Apple linker and lipo. The compiler's identity is still detected: it only
# compiles. The Darwin target is given only for that detection; the code
# model's compile flags do not carry it, as a Mac's do not.
foreach(lang IN ITEMS C CXX OBJCXX)
  set(CMAKE_${lang}_COMPILER_TARGET x86_64-apple-darwin)
  set(CMAKE_${lang}_COMPILER_WORKS TRUE)
  set(CMAKE_${lang}_ABI_COMPILED FALSE)
  set(CMAKE_${lang}_SIZEOF_DATA_PTR 8)
endforeach()
set(CMAKE_SIZEOF_VOID_P 8)  # both macOS architectures
# The programs are signed after each link, which never happens here.
set(CODESIGN "/bin/true" CACHE FILEPATH "codesign; not run in a Darwin configuration on Linux")
# The test libraries as the targets a Mac's packages give, headers only
# (packages/): DARWIN_CHECK_TEST_INCLUDE_DIR holds gtest/, gmock/ and nlohmann/.
set(GTest_DIR "${CMAKE_CURRENT_LIST_DIR}/packages" CACHE PATH "GoogleTest's stand-in package")
set(nlohmann_json_DIR "${CMAKE_CURRENT_LIST_DIR}/packages" CACHE PATH "nlohmann-json's stand-in package")
