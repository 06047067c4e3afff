# SPDX-License-Identifier: MIT
# One program: its portable core as a library, which the unit tests link
# too, and the executable of its thin main.cpp over the core and the backend
# library the build selected. The core sees only the capability headers.
function(add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BACKEND" "CORE;LIBRARIES")
  add_library(${name}_core STATIC ${arg_CORE})
  target_include_directories(${name}_core PUBLIC ${name})
  target_link_libraries(${name}_core PUBLIC platform)
  enable_warnings(${name}_core)

  add_executable(${name} ${name}/main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_core ${arg_BACKEND} platform_posix ${arg_LIBRARIES})
  enable_warnings(${name})
  link_runtime_as_programs(${name})
  if(APPLE)
    sign_with_entitlements(${name})
  endif()
endfunction()

# The runtime as the programs link it: built in with STATIC_RUNTIME, where
# loading the shared one would be a good part of a short run's start-up, and
# only what the program uses kept. The benchmarks' floors link the same way.
function(link_runtime_as_programs target)
  if(STATIC_RUNTIME AND NOT APPLE)
    # A C floor has no C++ runtime to build in (clang warns of the unused flag).
    target_link_options(${target} PRIVATE $<$<LINK_LANGUAGE:CXX>:-static-libstdc++> -static-libgcc -Wl,--gc-sections)
  endif()
endfunction()
