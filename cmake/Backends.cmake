# SPDX-License-Identifier: MIT
# Chooses the platform backend of each program at build time: the libraries
# of platform/ that this system builds, and the one each program links.
if(APPLE)
  # Audio hardware, application services, Foundation (with CoreFoundation, its C layer); libproc is in libSystem.
  set(MICPROBE_SYSTEM_LIBRARIES
    "-framework CoreAudio" "-framework AppKit" "-framework Foundation" "-framework CoreFoundation")
  # Application services, the window list, Foundation (with CoreFoundation).
  set(FOCUSBACK_SYSTEM_LIBRARIES
    "-framework AppKit" "-framework CoreGraphics" "-framework Foundation" "-framework CoreFoundation")
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-res)
  # The Wayland desktops: sway's IPC, KWin and GNOME over the session bus
  # (a client of our own), and RandR to tell XWayland from a real X server.
  pkg_check_modules(XCB_RANDR REQUIRED IMPORTED_TARGET xcb-randr)
  find_package(nlohmann_json REQUIRED)
endif()

add_subdirectory(platform)

if(APPLE)
  set(MICPROBE_BACKEND platform_macos)
  set(FOCUSBACK_BACKEND platform_macos)
else()
  set(MICPROBE_BACKEND linux_audio)
  set(FOCUSBACK_BACKEND desktop_selection)
endif()
