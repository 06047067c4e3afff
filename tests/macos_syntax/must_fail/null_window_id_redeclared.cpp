// SPDX-License-Identifier: MIT
// kCGNullWindowID is a macro: no constant of ours may take its name, in any
// namespace.
#include <CoreGraphics/CoreGraphics.h>

namespace ours {
#ifdef WRONG
inline constexpr CGWindowID kCGNullWindowID = 0;
#else
inline constexpr CGWindowID kNoWindow = 0;
#endif
}  // namespace ours
