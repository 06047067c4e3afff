# SPDX-License-Identifier: MIT
# Installation. `cmake --install` puts the programs and
# focusback-gnome-setup in bin, their manual pages in man1, the GNOME Shell
# extension in share/micprobe-focusback and share/gnome-shell/extensions, and
# the README, licence and changelog in the doc folder. The Debian package is
# built from debian/ (see scripts/package), which takes all but the doc
# folder from here and makes its own doc folder as Debian policy asks.

set(PACKAGE_NAME micprobe-focusback)

# The maintainer and the homepage are set in one place, debian/control.
file(STRINGS "${PROJECT_SOURCE_DIR}/debian/control" control_fields REGEX "^(Maintainer|Homepage): ")
foreach(field ${control_fields})
  if(field MATCHES "^Maintainer: (.+)$")
    set(PACKAGE_MAINTAINER "${CMAKE_MATCH_1}")
  elseif(field MATCHES "^Homepage: (.+)$")
    set(PACKAGE_HOMEPAGE "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT PACKAGE_MAINTAINER OR NOT PACKAGE_HOMEPAGE)
  message(FATAL_ERROR "debian/control must name the Maintainer and the Homepage")
endif()

# The doc folder is named after the package, not after the CMake project.
set(CMAKE_INSTALL_DOCDIR "share/doc/${PACKAGE_NAME}" CACHE PATH "Documentation (DOCDIR)")
include(GNUInstallDirs)

# The Debian changelog's newest entry and the manual pages' footers name the
# version that project() sets, so that a version bump cannot ship stale.
file(STRINGS "${PROJECT_SOURCE_DIR}/debian/changelog" debian_changelog_head LIMIT_COUNT 1)
if(NOT debian_changelog_head MATCHES "^${PACKAGE_NAME} \\(${PROJECT_VERSION}-[0-9]+\\) ")
  message(FATAL_ERROR "The newest entry of debian/changelog must be "
    "${PACKAGE_NAME} (${PROJECT_VERSION}-REVISION), the version that project() sets")
endif()
set(MANUAL_PAGES docs/micprobe.1 docs/focusback.1 docs/focusback-gnome-setup.1)
foreach(page ${MANUAL_PAGES})
  file(STRINGS "${PROJECT_SOURCE_DIR}/${page}" page_os REGEX "^\\.Os")
  if(NOT page_os STREQUAL ".Os ${PACKAGE_NAME} ${PROJECT_VERSION}")
    message(FATAL_ERROR "${page} must say \".Os ${PACKAGE_NAME} ${PROJECT_VERSION}\", not \"${page_os}\"")
  endif()
endforeach()

# Programs. On macOS the binaries are installed exactly as built and signed:
# install(TARGETS) could strip them (`cmake --install --strip`) or rewrite
# their load commands, and either breaks the signature.
if(APPLE)
  install(PROGRAMS $<TARGET_FILE:micprobe> $<TARGET_FILE:focusback>
    DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
else()
  install(TARGETS micprobe focusback RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
endif()
set(PACKAGE_STAGING_DIR "${PROJECT_BINARY_DIR}/packaging")

install(FILES docs/micprobe.1 docs/focusback.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
if(NOT APPLE)
  install(FILES docs/focusback-gnome-setup.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
endif()

# The GNOME Shell extension. The shell loads a single extension.js in one
# module system, so each shell generation has a variant of its own: gnome-43
# (legacy imports) and gnome-45 (ES modules). The build stages each variant
# whole in gnome-shell/VARIANT/UUID (its metadata and the file of the
# executables that may call it filled in here), and packs the zip that
# `gnome-extensions install` and the extensions site take. `cmake --install`
# puts both variants in share/micprobe-focusback/gnome-shell/ for
# focusback-gnome-setup, and the one that fits the target system's GNOME
# where GNOME looks for extensions of all users.
if(NOT APPLE)
  set(GNOME_EXTENSION_UUID windows@focusback)
  set(GNOME_EXTENSION_VERSION 1)
  set(GNOME_EXTENSION_VARIANTS gnome-43 gnome-45)
  set(GNOME_EXTENSION_CALLERS "${CMAKE_INSTALL_FULL_BINDIR}/focusback" CACHE STRING
    "The executables that may call the GNOME Shell extension, as absolute paths separated by semicolons")

  # The variant for the system-wide folder: the build system's GNOME unless told.
  find_program(GNOME_SHELL_PROGRAM gnome-shell)
  set(gnome_default_variant gnome-45)
  if(GNOME_SHELL_PROGRAM)
    execute_process(COMMAND "${GNOME_SHELL_PROGRAM}" --version OUTPUT_VARIABLE gnome_shell_version
      ERROR_QUIET RESULT_VARIABLE gnome_shell_status)
    if(gnome_shell_status EQUAL 0 AND gnome_shell_version MATCHES "([0-9]+)" AND CMAKE_MATCH_1 LESS 45)
      set(gnome_default_variant gnome-43)
    endif()
  endif()
  set(GNOME_SYSTEM_EXTENSION ${gnome_default_variant} CACHE STRING
    "The variant installed in share/gnome-shell/extensions for all users: gnome-43, gnome-45 or none")
  set_property(CACHE GNOME_SYSTEM_EXTENSION PROPERTY STRINGS gnome-43 gnome-45 none)
  if(NOT GNOME_SYSTEM_EXTENSION IN_LIST GNOME_EXTENSION_VARIANTS AND NOT GNOME_SYSTEM_EXTENSION STREQUAL none)
    message(FATAL_ERROR "GNOME_SYSTEM_EXTENSION is gnome-43, gnome-45 or none, not ${GNOME_SYSTEM_EXTENSION}")
  endif()

  find_program(GNOME_EXTENSIONS_PROGRAM gnome-extensions)
  if(GNOME_EXTENSIONS_PROGRAM)
    set(zips_default ON)
  else()
    set(zips_default OFF)
  endif()
  option(GNOME_EXTENSION_ZIPS "Pack each variant of the GNOME Shell extension with gnome-extensions" ${zips_default})

  set(GNOME_EXTENSION_STAGING_DIR "${PROJECT_BINARY_DIR}/gnome-shell")
  list(JOIN GNOME_EXTENSION_CALLERS "\n" callers_lines)
  set(shared_sources service.js org.focusback.Windows.xml)
  set(gnome_zips)
  foreach(variant ${GNOME_EXTENSION_VARIANTS})
    set(folder "${GNOME_EXTENSION_STAGING_DIR}/${variant}/${GNOME_EXTENSION_UUID}")
    foreach(file ${shared_sources})
      configure_file(gnome-shell/common/${file} "${folder}/${file}" COPYONLY)
    endforeach()
    configure_file(gnome-shell/${variant}/extension.js "${folder}/extension.js" COPYONLY)
    configure_file(gnome-shell/${variant}/metadata.json.in "${folder}/metadata.json" @ONLY)
    file(CONFIGURE OUTPUT "${folder}/callers" CONTENT "${callers_lines}\n")
    install(DIRECTORY "${folder}" DESTINATION ${CMAKE_INSTALL_DATADIR}/${PACKAGE_NAME}/gnome-shell/${variant}
      COMPONENT programs)
    if(variant STREQUAL GNOME_SYSTEM_EXTENSION)
      install(DIRECTORY "${folder}" DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions COMPONENT programs)
    endif()
    if(GNOME_EXTENSION_ZIPS)
      set(zip "${GNOME_EXTENSION_STAGING_DIR}/${variant}/${GNOME_EXTENSION_UUID}.shell-extension.zip")
      add_custom_command(OUTPUT "${zip}"
        COMMAND "${GNOME_EXTENSIONS_PROGRAM}" pack --force --out-dir "${GNOME_EXTENSION_STAGING_DIR}/${variant}"
                --extra-source=service.js --extra-source=org.focusback.Windows.xml --extra-source=callers "${folder}"
        DEPENDS "${folder}/extension.js" "${folder}/metadata.json" "${folder}/service.js"
                "${folder}/org.focusback.Windows.xml" "${folder}/callers"
        COMMENT "Packing the ${variant} GNOME Shell extension"
        VERBATIM)
      list(APPEND gnome_zips "${zip}")
      install(FILES "${zip}" DESTINATION ${CMAKE_INSTALL_DATADIR}/${PACKAGE_NAME}/gnome-shell/${variant}
        COMPONENT programs)
    endif()
  endforeach()
  add_custom_target(gnome_extension_zips ALL DEPENDS ${gnome_zips})

  # One command installs and enables the variant that fits the running shell.
  configure_file(gnome-shell/focusback-gnome-setup.in "${PACKAGE_STAGING_DIR}/focusback-gnome-setup" @ONLY)
  install(PROGRAMS "${PACKAGE_STAGING_DIR}/focusback-gnome-setup" DESTINATION ${CMAKE_INSTALL_BINDIR}
    COMPONENT programs)
endif()

# The doc files as they are in the source tree.
install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT doc)
