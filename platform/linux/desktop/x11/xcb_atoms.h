// SPDX-License-Identifier: MIT
#pragma once
// The EWMH atoms the X11 backend reads and sends, and the window types they name.
#include <cstddef>
#include <iterator>

#include "ewmh_window_rules.h"

namespace platform {

enum Atom : std::size_t {
    kSupportingWmCheck,
    kClientListStacking,
    kActiveWindow,
    kCurrentDesktop,
    kWmDesktop,
    kWmPid,
    kWmState,
    kStateHidden,
    kStateAbove,
    kStateBelow,
    kStateSkipTaskbar,
    kWindowOpacity,
    kWindowType,
    kTypeNormal,  // the window types follow in the order of kWindowTypes
    kTypeDialog,
    kTypeDesktop,
    kTypeDock,
    kTypeToolbar,
    kTypeMenu,
    kTypeUtility,
    kTypeSplash,
    kTypeDropdownMenu,
    kTypePopupMenu,
    kTypeTooltip,
    kTypeNotification,
    kTypeCombo,
    kTypeDnd,
    kAtomCount,
};

inline constexpr const char* kAtomNames[kAtomCount] = {
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_ACTIVE_WINDOW",
    "_NET_CURRENT_DESKTOP",
    "_NET_WM_DESKTOP",
    "_NET_WM_PID",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_BELOW",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_WINDOW_OPACITY",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_WINDOW_TYPE_DND",
};

inline constexpr ewmh::WindowType kWindowTypes[] = {
    ewmh::WindowType::normal,    ewmh::WindowType::dialog,  ewmh::WindowType::desktop,
    ewmh::WindowType::dock,      ewmh::WindowType::toolbar, ewmh::WindowType::menu,
    ewmh::WindowType::utility,   ewmh::WindowType::splash,  ewmh::WindowType::dropdownMenu,
    ewmh::WindowType::popupMenu, ewmh::WindowType::tooltip, ewmh::WindowType::notification,
    ewmh::WindowType::combo,     ewmh::WindowType::dnd,
};
static_assert(std::size(kWindowTypes) == kAtomCount - kTypeNormal);

}  // namespace platform
