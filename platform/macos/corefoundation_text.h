// SPDX-License-Identifier: MIT
#pragma once
// Text out of CoreFoundation strings, and out of Foundation's NSString through
// toll-free bridging: the one conversion every macOS backend file uses.
#include <CoreFoundation/CoreFoundation.h>

#include <string>

namespace platform {

// Well-formed UTF-8 of the whole string: U+0000 is kept, and a character that
// UTF-8 cannot carry (a lone surrogate) becomes U+FFFD, as everywhere else.
std::string utf8Text(CFStringRef text);

}  // namespace platform
