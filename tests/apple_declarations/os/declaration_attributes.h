// SPDX-License-Identifier: MIT
#pragma once
// The attributes our declarations carry, spelled once: availability on
// macOS, deprecation, and the ownership of returned CoreFoundation objects.
// With a Darwin target and -Wunguarded-availability, a use of an API newer
// than the deployment target that no @available / __builtin_available check
// guards is diagnosed, as the SDK's own declarations make it.

#define DECLARED_SINCE_MACOS(version) __attribute__((availability(macos, introduced = version)))
#define DECLARED_SINCE_MACOS_DEPRECATED(version, deprecated_in, text) \
    __attribute__((availability(macos, introduced = version, deprecated = deprecated_in, message = text)))
#define DECLARED_RETURNS_RETAINED __attribute__((cf_returns_retained))
