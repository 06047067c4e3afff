# SPDX-License-Identifier: MIT
# Chooses the platform backend of each program at build time, from explicit
# source lists. The macOS lists are also checked on other systems (tests/).

set(MACOS_MICPROBE_BACKEND_SOURCES
  platform/coreaudio_audio_platform.cpp
  platform/coreaudio_audio_hardware.cpp
  platform/corefoundation_text.cpp
  platform/libproc_process_path.cpp
  platform/appkit_running_applications.mm
  platform/appkit_process_info.mm
  platform/posix_quiet_process.cpp
)
set(MACOS_FOCUSBACK_BACKEND_SOURCES
  platform/cgwindow_window_platform.cpp
  platform/cgwindow_window_list.cpp
  platform/corefoundation_text.cpp
  platform/appkit_running_applications.mm
  platform/appkit_process_info.mm
  platform/posix_quiet_process.cpp
)

if(APPLE)
  set(MICPROBE_BACKEND_SOURCES ${MACOS_MICPROBE_BACKEND_SOURCES})
  # Audio hardware, application services, Foundation (with CoreFoundation, its C layer); libproc is in libSystem.
  set(MICPROBE_BACKEND_LIBRARIES
    "-framework CoreAudio" "-framework AppKit" "-framework Foundation" "-framework CoreFoundation")
  set(FOCUSBACK_BACKEND_SOURCES ${MACOS_FOCUSBACK_BACKEND_SOURCES})
  # Application services, the window list, Foundation (with CoreFoundation).
  set(FOCUSBACK_BACKEND_LIBRARIES
    "-framework AppKit" "-framework CoreGraphics" "-framework Foundation" "-framework CoreFoundation")
  set_source_files_properties(platform/appkit_running_applications.mm platform/appkit_process_info.mm
    PROPERTIES COMPILE_OPTIONS "-fobjc-arc")
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-res)
  # The Wayland desktops: sway's IPC (JSON), KWin over the session bus (sd-bus),
  # and RandR to tell XWayland from a real X server.
  pkg_check_modules(LIBSYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
  pkg_check_modules(XCB_RANDR REQUIRED IMPORTED_TARGET xcb-randr)
  find_package(nlohmann_json REQUIRED)

  set(MICPROBE_BACKEND_SOURCES
    platform/pulse_audio_platform.cpp
    platform/pulse_server_snapshot.cpp
    platform/pulse_protocol_conversation.cpp
    platform/pulse_protocol_messages.cpp
    platform/pulse_protocol_tagstruct.cpp
    platform/pulse_protocol_frames.cpp
    platform/pulse_protocol_socket.cpp
    platform/posix_unix_socket.cpp
    platform/procfs_local_host.cpp
    platform/procfs_process_path.cpp
    platform/procfs_process_records.cpp
    platform/posix_regular_file.cpp
    platform/xdg_desktop_registry.cpp
    platform/posix_program_search.cpp
    platform/xdg_running_applications.cpp
    platform/procfs_process_cache.cpp
    platform/procfs_open_sockets.cpp
    platform/procfs_process_list.cpp
    platform/posix_folder_listing.cpp
    platform/netlink_unix_sockets.cpp
    platform/posix_quiet_process.cpp
  )
  set(MICPROBE_BACKEND_LIBRARIES)

  set(FOCUSBACK_BACKEND_SOURCES
    platform/desktop_selection.cpp
    platform/desktop_choice.cpp
    platform/no_desktop_window_platform.cpp
    platform/posix_unix_socket.cpp
    platform/sdbus_session.cpp
    platform/gnome_shell_extension.cpp
    platform/gnome_window_platform.cpp
    platform/sway_ipc.cpp
    platform/sway_json.cpp
    platform/sway_tree_rules.cpp
    platform/sway_window_platform.cpp
    platform/kwin_window_platform.cpp
    platform/kwin_window_rules.cpp
    platform/kwin_scripts.cpp
    platform/kwin_script_guard.cpp
    platform/xcb_client_pids.cpp
    platform/procfs_socket_holder.cpp
    platform/procfs_xwayland_display.cpp
    platform/procfs_process_cache.cpp
    platform/procfs_open_sockets.cpp
    platform/procfs_process_list.cpp
    platform/posix_folder_listing.cpp
    platform/netlink_unix_sockets.cpp
    platform/xcb_xwayland_check.cpp
    platform/xcb_window_platform.cpp
    platform/xcb_bounded_connect.cpp
    platform/xauthority_rules.cpp
    platform/posix_regular_file.cpp
    platform/xcb_desktop.cpp
    platform/xcb_link.cpp
    platform/xcb_window_snapshot.cpp
    platform/desktop_window_platform.cpp
    platform/posix_quiet_process.cpp
  )
  set(FOCUSBACK_BACKEND_LIBRARIES PkgConfig::XCB
    PkgConfig::XCB_RANDR PkgConfig::LIBSYSTEMD nlohmann_json::nlohmann_json)
endif()

# The sources both backends use are built once, in a library of their own.
set(SHARED_BACKEND_SOURCES)
foreach(source IN LISTS MICPROBE_BACKEND_SOURCES)
  if(source IN_LIST FOCUSBACK_BACKEND_SOURCES)
    list(APPEND SHARED_BACKEND_SOURCES ${source})
  endif()
endforeach()
list(REMOVE_ITEM MICPROBE_BACKEND_SOURCES ${SHARED_BACKEND_SOURCES})
list(REMOVE_ITEM FOCUSBACK_BACKEND_SOURCES ${SHARED_BACKEND_SOURCES})
add_library(shared_backend STATIC ${SHARED_BACKEND_SOURCES})
enable_warnings(shared_backend)
target_include_directories(shared_backend PUBLIC platform)
list(APPEND MICPROBE_BACKEND_LIBRARIES shared_backend)
list(APPEND FOCUSBACK_BACKEND_LIBRARIES shared_backend)
