// SPDX-License-Identifier: MIT
// CFNumberGetValue wants a CFNumberType; an integer that happens to be the
// value of one is an error, as with the SDK.
#include <CoreFoundation/CoreFoundation.h>

bool readInteger(CFNumberRef number, long long& value) {
#ifdef WRONG
    return CFNumberGetValue(number, 4, &value);
#else
    return CFNumberGetValue(number, kCFNumberSInt64Type, &value);
#endif
}
