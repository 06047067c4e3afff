# Chooses the platform backend of each program at build time: explicit source
# lists, one set per platform.
if(APPLE)
  message(FATAL_ERROR "The macOS backends are not in this build yet")
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBPULSE REQUIRED IMPORTED_TARGET libpulse)

  set(MICPROBE_BACKEND_SOURCES
    platform/pulse_audio_platform.cpp
    platform/pulse_server_snapshot.cpp
    platform/procfs_local_host.cpp
    platform/procfs_process_path.cpp
    platform/posix_silent_process.cpp
  )
  set(MICPROBE_BACKEND_LIBRARIES PkgConfig::LIBPULSE)

  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-ewmh xcb-res)
  set(FOCUSBACK_BACKEND_SOURCES
    platform/xcb_window_platform.cpp
    platform/xcb_desktop.cpp
    platform/xcb_running_applications.cpp
    platform/posix_silent_process.cpp
    platform/posix_watchdog.cpp
  )
  set(FOCUSBACK_BACKEND_LIBRARIES PkgConfig::XCB)
endif()
