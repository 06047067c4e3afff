// SPDX-License-Identifier: MIT
#pragma once
// The SDK's deployment-target macros (Apple: "AvailabilityMacros.h",
// MAC_OS_X_VERSION_MIN_REQUIRED), from the version clang's target gives.
#define MAC_OS_X_VERSION_MIN_REQUIRED __ENVIRONMENT_MAC_OS_X_VERSION_MIN_REQUIRED__
#define MAC_OS_X_VERSION_MAX_ALLOWED __ENVIRONMENT_MAC_OS_X_VERSION_MIN_REQUIRED__
