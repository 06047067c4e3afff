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
  if(STATIC_RUNTIME AND NOT APPLE)
    # Loading the shared runtime is a good part of a short run's start-up;
    # built in, only what the program uses is kept.
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
  endif()
  if(APPLE)
    sign_with_entitlements(${name})
  endif()
endfunction()
