# SPDX-License-Identifier: MIT
# The macOS build as this Linux machine can compile it: the machine's own
# LLVM (clang, its libc++ headers, llvm-nm), and in place of the SDK our own
# declarations of the Apple APIs (tests/apple_declarations) over glibc's
# headers. toolchain.cmake configures the project for Darwin with it, and
# tests/macos_syntax compiles what that configuration lists with it.
#
# Sets, when found:
#   DARWIN_CHECK_LLVM_ROOT   the LLVM of the clang++ on the PATH (or as given)
#   DARWIN_CHECK_LLVM_MAJOR  its major version
#   DARWIN_CHECK_LIBCXX      its libc++ headers
#   DARWIN_CHECK_ARCHES      the Darwin architectures whose C headers are here
# and darwin_check_sdk_flags(OUT ARCH), the flags that stand in for the SDK.
include_guard(GLOBAL)

set(DARWIN_CHECK_DECLARATIONS "${CMAKE_CURRENT_LIST_DIR}/../../tests/apple_declarations")
get_filename_component(DARWIN_CHECK_DECLARATIONS "${DARWIN_CHECK_DECLARATIONS}" ABSOLUTE)

# The LLVM is the one the machine's clang++ belongs to (Debian installs each
# whole under /usr/lib/llvm-N), else the newest whole one there: each
# release is checked with the LLVM it has.
function(darwin_check_complete_llvm out root)
  foreach(required IN ITEMS bin/clang++ bin/llvm-nm bin/llvm-cxxfilt bin/llvm-ar include/c++/v1/__config)
    if(NOT EXISTS "${root}/${required}")
      set(${out} FALSE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

if(NOT DARWIN_CHECK_LLVM_ROOT)
  set(candidates)
  find_program(DARWIN_CHECK_CLANGXX NAMES clang++)
  if(DARWIN_CHECK_CLANGXX)
    file(REAL_PATH "${DARWIN_CHECK_CLANGXX}" clangxx_path)
    get_filename_component(llvm_bin "${clangxx_path}" DIRECTORY)
    get_filename_component(llvm_root "${llvm_bin}" DIRECTORY)
    list(APPEND candidates "${llvm_root}")
  endif()
  file(GLOB installed LIST_DIRECTORIES true /usr/lib/llvm-*)
  list(SORT installed COMPARE NATURAL ORDER DESCENDING)
  list(APPEND candidates ${installed})
  foreach(candidate IN LISTS candidates)
    darwin_check_complete_llvm(complete "${candidate}")
    if(complete)
      set(DARWIN_CHECK_LLVM_ROOT "${candidate}")
      break()
    endif()
  endforeach()
endif()
if(DARWIN_CHECK_LLVM_ROOT)
  darwin_check_complete_llvm(complete "${DARWIN_CHECK_LLVM_ROOT}")
endif()
if(NOT DARWIN_CHECK_LLVM_ROOT OR NOT complete)
  unset(DARWIN_CHECK_LLVM_ROOT)
  return()
endif()
set(DARWIN_CHECK_LIBCXX "${DARWIN_CHECK_LLVM_ROOT}/include/c++/v1")
execute_process(COMMAND "${DARWIN_CHECK_LLVM_ROOT}/bin/clang++" -dumpversion OUTPUT_VARIABLE clang_version
                OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCH "^[0-9]+" DARWIN_CHECK_LLVM_MAJOR "${clang_version}")
execute_process(COMMAND "${DARWIN_CHECK_LLVM_ROOT}/bin/clang++" -print-resource-dir
                OUTPUT_VARIABLE darwin_check_resource_dir OUTPUT_STRIP_TRAILING_WHITESPACE)

# glibc's headers stand in for Darwin's C library: the machine's own for its
# architecture, a cross package's (libc6-dev-arm64-cross) for the other.
set(DARWIN_CHECK_ARCHES)
foreach(arch IN ITEMS arm64 x86_64)
  set(processor ${arch})
  if(arch STREQUAL arm64)
    set(processor aarch64)  # Linux's name of the architecture
  endif()
  set(multiarch ${processor}-linux-gnu)
  if(EXISTS "/usr/include/${multiarch}/bits/types.h")
    set(darwin_check_libc_${arch} "/usr/include/${multiarch}" /usr/include)
  elseif(CMAKE_HOST_SYSTEM_PROCESSOR STREQUAL processor AND EXISTS /usr/include/bits/types.h)
    set(darwin_check_libc_${arch} /usr/include)  # a system without multiarch folders
  elseif(EXISTS "/usr/${multiarch}/include/bits/types.h")
    set(darwin_check_libc_${arch} "/usr/${multiarch}/include")
  else()
    continue()
  endif()
  list(APPEND DARWIN_CHECK_ARCHES ${arch})
endforeach()

# What a Mac's SDK and Apple's clang give a compile and a Linux machine does
# not: the Darwin target, then the system headers in the SDK's order (our
# declarations, libc++, clang's own, the C library). The Apple clang's
# predefined nullability spellings are macros of glibc's, and glibc declares
# the POSIX and BSD calls that Darwin's libc has by default only with
# _GNU_SOURCE. The check's one addition of its own is -Werror: a warning the
# Mac's build would print is a fault here.
function(darwin_check_sdk_flags out arch)
  set(flags --target=${arch}-apple-darwin -nostdinc -nostdinc++ -U__nonnull -U__nullable -D_GNU_SOURCE -Werror
            -isystem "${DARWIN_CHECK_DECLARATIONS}/darwin_libc")
  if(IS_DIRECTORY "${DARWIN_CHECK_DECLARATIONS}/darwin_libc/${arch}")
    list(APPEND flags -isystem "${DARWIN_CHECK_DECLARATIONS}/darwin_libc/${arch}")
  endif()
  list(APPEND flags -isystem "${DARWIN_CHECK_DECLARATIONS}"
            -isystem "${DARWIN_CHECK_LIBCXX}" -isystem "${darwin_check_resource_dir}/include")
  foreach(dir IN LISTS darwin_check_libc_${arch})
    list(APPEND flags -isystem "${dir}")
  endforeach()
  set(${out} ${flags} PARENT_SCOPE)
endfunction()
