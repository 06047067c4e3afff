// SPDX-License-Identifier: MIT
#pragma once
// Core Audio hardware layer: the two property calls on audio objects, and the
// objects, scopes, elements and selectors of the process-object list.
#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma clang assume_nonnull begin

// https://developer.apple.com/documentation/coreaudio/audioobjectid
typedef UInt32 AudioObjectID;
// https://developer.apple.com/documentation/coreaudio/audioobjectpropertyselector
typedef UInt32 AudioObjectPropertySelector;
// https://developer.apple.com/documentation/coreaudio/audioobjectpropertyscope
typedef UInt32 AudioObjectPropertyScope;
// https://developer.apple.com/documentation/coreaudio/audioobjectpropertyelement
typedef UInt32 AudioObjectPropertyElement;

// https://developer.apple.com/documentation/coreaudio/audioobjectpropertyaddress
typedef struct AudioObjectPropertyAddress {
    AudioObjectPropertySelector mSelector;
    AudioObjectPropertyScope mScope;
    AudioObjectPropertyElement mElement;
} AudioObjectPropertyAddress;

// The constants are enumerators of nameless enums, as in the SDK, so that a
// name of ours that repeats one of them is a redeclaration.
// https://developer.apple.com/documentation/coreaudio/kaudiohardwarenoerror
enum : OSStatus { kAudioHardwareNoError = 0 };
// https://developer.apple.com/documentation/coreaudio/kaudioobjectsystemobject
enum : AudioObjectID { kAudioObjectSystemObject = 1 };
// https://developer.apple.com/documentation/coreaudio/kaudioobjectpropertyscopeglobal
enum : AudioObjectPropertyScope { kAudioObjectPropertyScopeGlobal = 0x676C6F62 /* 'glob' */ };
// https://developer.apple.com/documentation/coreaudio/kaudioobjectpropertyelementmain
enum : AudioObjectPropertyElement { kAudioObjectPropertyElementMain DECLARED_SINCE_MACOS(12.0) = 0 };

// The process objects, documented from macOS 14.2 on:
// https://developer.apple.com/documentation/coreaudio/kaudiohardwarepropertyprocessobjectlist
// https://developer.apple.com/documentation/coreaudio/kaudioprocesspropertyisrunninginput
// https://developer.apple.com/documentation/coreaudio/kaudioprocesspropertypid
// https://developer.apple.com/documentation/coreaudio/kaudioprocesspropertybundleid
enum : AudioObjectPropertySelector {
    kAudioHardwarePropertyProcessObjectList DECLARED_SINCE_MACOS(14.2) = 0x70727323,  // 'prs#'
};
enum : AudioObjectPropertySelector {
    kAudioProcessPropertyPID DECLARED_SINCE_MACOS(14.2) = 0x70706964,             // 'ppid'
    kAudioProcessPropertyBundleID DECLARED_SINCE_MACOS(14.2) = 0x70626964,        // 'pbid'
    kAudioProcessPropertyIsRunningInput DECLARED_SINCE_MACOS(14.2) = 0x70697269,  // 'piri'
};

// https://developer.apple.com/documentation/coreaudio/audioobjectgetpropertydatasize(_:_:_:_:_:)
OSStatus AudioObjectGetPropertyDataSize(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                        UInt32 inQualifierDataSize, const void* _Nullable inQualifierData,
                                        UInt32* outDataSize) DECLARED_SINCE_MACOS(10.4);
// https://developer.apple.com/documentation/coreaudio/audioobjectgetpropertydata(_:_:_:_:_:_:)
OSStatus AudioObjectGetPropertyData(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                    UInt32 inQualifierDataSize, const void* _Nullable inQualifierData,
                                    UInt32* ioDataSize, void* outData) DECLARED_SINCE_MACOS(10.4);

#pragma clang assume_nonnull end

#ifdef __cplusplus
}
#endif
