# SPDX-License-Identifier: MIT
# One program: its portable core and the backend the build selected as
# libraries, which the unit tests link too, and the executable of its thin
# main.cpp over them.
function(add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "CORE;BACKEND;LIBRARIES")
  add_library(${name}_core STATIC ${arg_CORE})
  target_include_directories(${name}_core PUBLIC ${name})
  target_link_libraries(${name}_core PUBLIC platform_core)
  enable_warnings(${name}_core)

  # The backend as a library too, which the unit tests link instead of
  # compiling its sources again.
  add_library(${name}_backend STATIC ${arg_BACKEND})
  target_link_libraries(${name}_backend PUBLIC platform_core ${arg_LIBRARIES})
  enable_warnings(${name}_backend)

  add_executable(${name} ${name}/main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_core ${name}_backend)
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
