# SPDX-License-Identifier: MIT
# Warnings are on for everything we compile, and kept clean.
function(enable_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  endif()
endfunction()
