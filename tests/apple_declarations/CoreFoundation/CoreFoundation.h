// SPDX-License-Identifier: MIT
#pragma once
// CoreFoundation: base types, strings, numbers, booleans, arrays, dictionaries.
// Every function is nonnull in its pointers unless marked _Nullable, as the
// framework documents them.
#include <os/declaration_attributes.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma clang assume_nonnull begin

// The MacTypes integers: https://developer.apple.com/documentation/kernel/uint8,
// .../kernel/uint32, .../kernel/sint32, .../kernel/osstatus, .../kernel/boolean
typedef unsigned char UInt8;
// Built on int rather than long, because long is 64 bits wide on 64-bit macOS and Linux. Property
// selectors and byte counts passed through pointers to this type must occupy exactly four bytes.
typedef unsigned int UInt32;
typedef signed int SInt32;
// Signed, so a failure code may be negative: test for inequality with zero, not for a value above
// it.
typedef SInt32 OSStatus;
// A one-byte integer, not bool: a conversion keeps the low eight bits instead of testing for
// nonzero. A masked value of 0x100 stored here becomes 0 and reads as false, so compare with zero
// before storing.
typedef unsigned char Boolean;

// https://developer.apple.com/documentation/corefoundation/cfindex
typedef signed long CFIndex;
// https://developer.apple.com/documentation/corefoundation/cftypeid
typedef unsigned long CFTypeID;
// https://developer.apple.com/documentation/corefoundation/cftype
typedef const void* CFTypeRef;
// https://developer.apple.com/documentation/corefoundation/cfstring
typedef const struct __CFString* CFStringRef;
// https://developer.apple.com/documentation/corefoundation/cfarray
typedef const struct __CFArray* CFArrayRef;
// https://developer.apple.com/documentation/corefoundation/cfdictionary
typedef const struct __CFDictionary* CFDictionaryRef;
// https://developer.apple.com/documentation/corefoundation/cfnumber
typedef const struct __CFNumber* CFNumberRef;
// https://developer.apple.com/documentation/corefoundation/cfboolean
typedef const struct __CFBoolean* CFBooleanRef;

// https://developer.apple.com/documentation/corefoundation/cfrange
typedef struct {
    // Zero-based index of the first item covered.
    CFIndex location;
    // A count of items, not an end index: location 2 with length 3 covers items 2, 3 and 4, and
    // length 0 covers nothing.
    CFIndex length;
} CFRange;
// https://developer.apple.com/documentation/corefoundation/cfrangemake(_:_:)
static inline CFRange CFRangeMake(CFIndex loc, CFIndex len) {
    // The braces fill the fields in declaration order, so location must stay the first member of
    // CFRange. Both values have the same type, so swapped arguments would compile and silently
    // select another range: (0, 5) is the first five items, (5, 0) is none.
    CFRange range = {loc, len};
    // Returned by value, so the caller holds its own copy and has nothing to release. The bounds
    // are not checked here; the caller has to keep location plus length within the string or array
    // it is used on.
    return range;
}

// https://developer.apple.com/documentation/corefoundation/kcfnotfound: a CFIndex constant.
static const CFIndex kCFNotFound = -1;

// https://developer.apple.com/documentation/corefoundation/cfstringencoding
typedef UInt32 CFStringEncoding;
// https://developer.apple.com/documentation/corefoundation/cfstringbuiltinencodings
typedef enum CFStringBuiltInEncodings : CFStringEncoding {
    // The enum is unscoped and has CFStringEncoding as its underlying type, so this constant
    // converts implicitly where the string functions take an encoding. In UTF-8 one UTF-16 unit
    // can need up to three bytes, so a byte buffer sized by CFStringGetLength alone can be too
    // small.
    kCFStringEncodingUTF8 = 0x08000100,
} CFStringBuiltInEncodings;

// https://developer.apple.com/documentation/corefoundation/cfnumbertype: a
// named enum, so that an integer where the type is wanted does not compile.
typedef enum CFNumberType : CFIndex {
    // Makes CFNumberGetValue write eight bytes through its untyped valuePtr, so the target must be
    // a signed 64-bit integer; a 32-bit variable would be overrun, and the compiler cannot notice.
    // The call returns false when the conversion loses information, as with a stored 2.5.
    kCFNumberSInt64Type = 4,
    // Makes CFNumberGetValue write a double, so valuePtr must point to one. Fractions such as 0.5
    // survive, but integers beyond 2^53 may be rounded; CFNumberIsFloatType tells which of the two
    // types suits a given number.
    kCFNumberDoubleType = 13,
} CFNumberType;

// https://developer.apple.com/documentation/corefoundation/cfrelease(_:)
void CFRelease(CFTypeRef cf) DECLARED_SINCE_MACOS(10.0);
// https://developer.apple.com/documentation/corefoundation/cfgettypeid(_:)
CFTypeID CFGetTypeID(CFTypeRef cf) DECLARED_SINCE_MACOS(10.0);

// https://developer.apple.com/documentation/corefoundation/cfstringgettypeid()
CFTypeID CFStringGetTypeID(void) DECLARED_SINCE_MACOS(10.0);
// https://developer.apple.com/documentation/corefoundation/cfstringgetlength(_:)
CFIndex CFStringGetLength(CFStringRef theString) DECLARED_SINCE_MACOS(10.0);
// https://developer.apple.com/documentation/corefoundation/cfstringgetmaximumsizeforencoding(_:_:)
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) DECLARED_SINCE_MACOS(10.0);
// https://developer.apple.com/documentation/corefoundation/cfstringgetcstringptr(_:_:)
const char* _Nullable CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding)
    DECLARED_SINCE_MACOS(10.0);
// https://developer.apple.com/documentation/corefoundation/cfstringgetbytes(_:_:_:_:_:_:_:_:)
CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* _Nullable buffer, CFIndex maxBufLen,
                         CFIndex* _Nullable usedBufLen) DECLARED_SINCE_MACOS(10.0);

// https://developer.apple.com/documentation/corefoundation/cfnumbergettypeid()
CFTypeID CFNumberGetTypeID(void) DECLARED_SINCE_MACOS(10.0);
// https://developer.apple.com/documentation/corefoundation/cfnumberisfloattype(_:)
Boolean CFNumberIsFloatType(CFNumberRef number) DECLARED_SINCE_MACOS(10.0);
// https://developer.apple.com/documentation/corefoundation/cfnumbergetvalue(_:_:_:)
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) DECLARED_SINCE_MACOS(10.0);

// https://developer.apple.com/documentation/corefoundation/cfbooleangettypeid()
CFTypeID CFBooleanGetTypeID(void) DECLARED_SINCE_MACOS(10.0);
// https://developer.apple.com/documentation/corefoundation/cfbooleangetvalue(_:)
Boolean CFBooleanGetValue(CFBooleanRef boolean) DECLARED_SINCE_MACOS(10.0);

// https://developer.apple.com/documentation/corefoundation/cfarraygettypeid()
CFTypeID CFArrayGetTypeID(void) DECLARED_SINCE_MACOS(10.0);
// https://developer.apple.com/documentation/corefoundation/cfarraygetcount(_:)
CFIndex CFArrayGetCount(CFArrayRef theArray) DECLARED_SINCE_MACOS(10.0);
// https://developer.apple.com/documentation/corefoundation/cfarraygetvalueatindex(_:_:)
const void* _Nullable CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) DECLARED_SINCE_MACOS(10.0);

// https://developer.apple.com/documentation/corefoundation/cfdictionarygettypeid()
CFTypeID CFDictionaryGetTypeID(void) DECLARED_SINCE_MACOS(10.0);
// https://developer.apple.com/documentation/corefoundation/cfdictionarygetvalue(_:_:)
const void* _Nullable CFDictionaryGetValue(CFDictionaryRef theDict, const void* key)
    DECLARED_SINCE_MACOS(10.0);

#pragma clang assume_nonnull end

#ifdef __cplusplus
}
#endif
