# SPDX-License-Identifier: MIT
# STATIC_RUNTIME: the C++ runtime built into the programs (static libstdc++
# and libgcc). The programs link no C++ library that would share the runtime
# with them, and loading it is a good part of a short run's start, so it is
# on by default wherever the toolchain has the static libraries; distribution
# packages turn it off, as distributions ask. No effect on macOS.
include(CheckCXXSourceCompiles)

if(NOT APPLE)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-libstdc++ -static-libgcc)
  check_cxx_source_compiles("#include <string>
int main(int argc, char**) { return int(std::string(argc, 'x').size()); }" HAVE_STATIC_CXX_RUNTIME)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
endif()

set(static_runtime_default OFF)
if(HAVE_STATIC_CXX_RUNTIME AND NOT ENABLE_SANITIZERS)
  set(static_runtime_default ON)
endif()
option(STATIC_RUNTIME "Link the programs with the C++ runtime built in (static libstdc++ and libgcc)"
       ${static_runtime_default})

if(STATIC_RUNTIME AND NOT APPLE)
  if(NOT HAVE_STATIC_CXX_RUNTIME)
    message(FATAL_ERROR "STATIC_RUNTIME=ON, but the toolchain has no static libstdc++ or libgcc "
                        "(on Debian: the compiler's libstdc++-N-dev); -DSTATIC_RUNTIME=OFF links the shared runtime")
  endif()
  # A section per function and object, so that linking drops what the programs never use.
  add_compile_options(-ffunction-sections -fdata-sections)
elseif(NOT APPLE AND NOT HAVE_STATIC_CXX_RUNTIME AND NOT ENABLE_SANITIZERS)
  message(STATUS "The toolchain has no static libstdc++ or libgcc: the programs link the shared C++ runtime")
endif()
