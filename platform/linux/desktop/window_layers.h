// SPDX-License-Identifier: MIT
#pragma once
// Window layers as the Quartz window levels number them. A desktop without
// such levels gives each window the layer its kind would have on macOS, so
// that the core reads every desktop's list the same way (0: ordinary).
#include <cstdint>

namespace platform {

inline constexpr std::int64_t kDesktopLayer = -2147483623;
inline constexpr std::int64_t kBelowLayer = -1;
inline constexpr std::int64_t kNormalLayer = 0;
inline constexpr std::int64_t kFloatingLayer = 3;
inline constexpr std::int64_t kModalPanelLayer = 8;
inline constexpr std::int64_t kUtilityLayer = 19;
inline constexpr std::int64_t kDockLayer = 20;
inline constexpr std::int64_t kStatusLayer = 25;
inline constexpr std::int64_t kPopUpMenuLayer = 101;
inline constexpr std::int64_t kOverlayLayer = 102;
inline constexpr std::int64_t kDraggingLayer = 500;
inline constexpr std::int64_t kScreenSaverLayer = 1000;

}  // namespace platform
