# SPDX-License-Identifier: MIT
# Whether the tests are built. -DBUILD_TESTING=ON asks for them (scripts/test
# and CI do) and requires their libraries; -DBUILD_TESTING=OFF leaves them
# out; unasked, they are built when the libraries are found, so that a plain
# `cmake -B build && cmake --build build` needs nothing but the programs' own.
# Include before CTest, whose option() then keeps the choice made here.
find_package(GTest QUIET)
find_package(nlohmann_json QUIET)
set(missing_test_libraries)
if(NOT GTest_FOUND)
  list(APPEND missing_test_libraries "GoogleTest (Debian: libgtest-dev libgmock-dev, Homebrew: googletest)")
endif()
if(NOT nlohmann_json_FOUND)
  list(APPEND missing_test_libraries "nlohmann-json (Debian: nlohmann-json3-dev, Homebrew: nlohmann-json)")
endif()
list(JOIN missing_test_libraries "\n  " missing_list)

if(DEFINED BUILD_TESTING)  # asked, one way or the other
  if(BUILD_TESTING AND missing_test_libraries)
    message(FATAL_ERROR "BUILD_TESTING is ON, but these test libraries are missing:\n  ${missing_list}\n"
                        "Install them, or configure with -DBUILD_TESTING=OFF.")
  endif()
elseif(missing_test_libraries)
  message(STATUS "Tests are not built; their libraries are missing:\n  ${missing_list}")
  set(BUILD_TESTING OFF)  # not cached: decided again at the next configure
else()
  set(BUILD_TESTING ON)
endif()
