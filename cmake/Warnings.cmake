# SPDX-License-Identifier: MIT
# Warnings are on for everything we compile, and kept clean.
function(enable_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    # GCC 12 at -O3 reports an overlapping memcpy inside libstdc++ for any
    # `"text" + std::string` (GCC bug 105329); GCC 13 fixed it.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
  endif()
endfunction()
