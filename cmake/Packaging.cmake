# SPDX-License-Identifier: MIT
# Installation and the Debian package.
#
# `cmake --install` puts the programs in bin, their manual pages in man1, the
# GNOME Shell extension in share/micprobe-focusback, and the README, licence
# and changelog in the doc folder. The Debian package
# (`cpack -G DEB`, see scripts/package) takes the programs, manual pages and
# extension and, in place of the plain doc files, the doc folder Debian
# policy asks for: README, `copyright` in the machine-readable form, the
# upstream `changelog.gz` and `changelog.Debian.gz`.

set(PACKAGE_NAME micprobe-focusback)
set(PACKAGE_MAINTAINER "The micprobe and focusback authors <maintainers@example.org>"
  CACHE STRING "Maintainer of the Debian package, as Name <address>")
set(PACKAGE_HOMEPAGE "https://example.org/micprobe-focusback"
  CACHE STRING "Homepage of the project, for the package's metadata")

# The doc folder is named after the package, not after the CMake project.
set(CMAKE_INSTALL_DOCDIR "share/doc/${PACKAGE_NAME}" CACHE PATH "Documentation (DOCDIR)")
include(GNUInstallDirs)

# The Debian changelog's newest entry names the version that project() sets,
# so that a version bump cannot ship with a stale changelog.
set(DEBIAN_REVISION 1)
file(STRINGS "${PROJECT_SOURCE_DIR}/cmake/debian/changelog" debian_changelog_head LIMIT_COUNT 1)
if(NOT debian_changelog_head MATCHES "^${PACKAGE_NAME} \\(${PROJECT_VERSION}-${DEBIAN_REVISION}\\) ")
  message(FATAL_ERROR "The newest entry of cmake/debian/changelog must be "
    "${PACKAGE_NAME} (${PROJECT_VERSION}-${DEBIAN_REVISION}), the version that project() sets")
endif()

# Programs. On macOS the binaries are installed exactly as built and signed:
# install(TARGETS) could strip them (`cmake --install --strip`) or rewrite
# their load commands, and either breaks the signature.
if(APPLE)
  install(PROGRAMS $<TARGET_FILE:micprobe> $<TARGET_FILE:focusback>
    DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
else()
  install(TARGETS micprobe focusback RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
endif()

# Compresses a file the way Debian wants it: best compression, no name or
# time stamp in the header, so that the package builds reproducibly.
find_program(GZIP gzip REQUIRED)
set(PACKAGE_STAGING_DIR "${PROJECT_BINARY_DIR}/packaging")
function(add_gzipped_file source gzipped_name out_var)
  set(copy "${PACKAGE_STAGING_DIR}/${gzipped_name}")
  string(REGEX REPLACE "\\.gz$" "" copy "${copy}")
  add_custom_command(OUTPUT "${copy}.gz"
    COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${copy}"
    COMMAND "${GZIP}" -9nf "${copy}"
    DEPENDS "${source}"
    COMMENT "Compressing ${gzipped_name}"
    VERBATIM)
  set(${out_var} "${copy}.gz" PARENT_SCOPE)
endfunction()

add_gzipped_file("${PROJECT_SOURCE_DIR}/docs/micprobe.1" micprobe.1.gz micprobe_page)
add_gzipped_file("${PROJECT_SOURCE_DIR}/docs/focusback.1" focusback.1.gz focusback_page)
add_gzipped_file("${PROJECT_SOURCE_DIR}/CHANGELOG.md" changelog.gz upstream_changelog)
add_gzipped_file("${PROJECT_SOURCE_DIR}/cmake/debian/changelog" changelog.Debian.gz debian_changelog)
add_custom_target(packaging_files ALL
  DEPENDS ${micprobe_page} ${focusback_page} ${upstream_changelog} ${debian_changelog})

install(FILES ${micprobe_page} ${focusback_page}
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)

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

# Plain installs: the doc files as they are in the source tree.
install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT doc)

# The Debian package's doc folder; only the package installs it.
install(FILES README.md cmake/debian/copyright ${upstream_changelog} ${debian_changelog}
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES cmake/debian/lintian-overrides RENAME ${PACKAGE_NAME}
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME ${PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The micprobe and focusback authors")
set(CPACK_PACKAGE_CONTACT "${PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PACKAGE_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "report audio capture and hand back window focus")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
# One package: the programs, whatever else is installed without a component
# of its own, and the Debian doc folder in place of the plain doc files.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};programs;/"
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description; CPack puts the summary above it as the synopsis and
# indents it as the control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Two small command-line programs for other programs to call.

micprobe prints which processes are capturing audio input right now, as
one compact JSON array on one line (pid, bundle id, name, path). On Linux
it asks the sound server through the PulseAudio client API, which
PulseAudio and PipeWire both serve, and reports only pids that the kernel
confirms.

focusback PID activates the application that owns the front-most ordinary
window, unless that application is the process PID, and waits about 0.8
seconds to see it come to the front. It prints nothing; its exit status
tells the outcome. It works on X11 with an EWMH window manager, and on the
Wayland desktops sway, KWin and GNOME Shell (with the project's extension).")

if(NOT APPLE)
  include(CPack)
endif()
