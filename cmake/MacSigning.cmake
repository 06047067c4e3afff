# SPDX-License-Identifier: MIT
# Signs each program after it is built, with the hardened runtime and the one
# entitlements file both programs share. Ad hoc by default; pass
# -DMACOS_SIGNING_IDENTITY="Developer ID Application: ..." for a real identity,
# which stays in the keychain: nothing secret is in this repository.
set(MACOS_SIGNING_IDENTITY "-" CACHE STRING "codesign identity; - signs ad hoc")
set(MACOS_ENTITLEMENTS "${PROJECT_SOURCE_DIR}/cmake/macos.entitlements")
find_program(CODESIGN codesign REQUIRED)

function(sign_with_entitlements target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CODESIGN}" --force --sign "${MACOS_SIGNING_IDENTITY}" --options runtime
            --entitlements "${MACOS_ENTITLEMENTS}" "$<TARGET_FILE:${target}>"
    COMMENT "Signing ${target}"
    VERBATIM)
endfunction()
