# SPDX-License-Identifier: MIT
# nlohmann-json in the Darwin configuration on Linux: the target a Mac's
# package gives, with the headers that DARWIN_CHECK_TEST_INCLUDE_DIR holds.
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${DARWIN_CHECK_TEST_INCLUDE_DIR}")
endif()
set(nlohmann_json_FOUND TRUE)
