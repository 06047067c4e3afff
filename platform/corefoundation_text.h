#pragma once
// Text out of CoreFoundation strings.
#include <CoreFoundation/CoreFoundation.h>

#include <string>

namespace platform {

// UTF-8 of any length; a character that UTF-8 cannot carry (a lone
// surrogate) becomes U+FFFD.
std::string utf8Text(CFStringRef text);

}  // namespace platform
