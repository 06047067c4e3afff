# SPDX-License-Identifier: MIT
# GoogleTest in the Darwin configuration on Linux: the targets a Mac's
# package gives, with the headers that DARWIN_CHECK_TEST_INCLUDE_DIR holds.
foreach(library IN ITEMS gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${library})
    add_library(GTest::${library} INTERFACE IMPORTED)
    set_target_properties(GTest::${library} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${DARWIN_CHECK_TEST_INCLUDE_DIR}")
  endif()
endforeach()
set(GTest_FOUND TRUE)
