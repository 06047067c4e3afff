// SPDX-License-Identifier: MIT
#pragma once
// Connecting to the X server named by DISPLAY with a time limit. xcb's own
// connect waits for the server's setup reply for ever (and resolves a host
// name and opens the authority file with no bound), so a server that accepts
// and never answers would hold the caller. Here the one connection is made,
// resolved and shaken hands on with the limit, and xcb is handed it only
// once its setup is done.
#include <xcb/xcb.h>

#include "run_loop.h"

namespace platform {

// Null when `display` (DISPLAY when null) names no reachable X server, the
// server refuses us, or `limit` passes first. `screen` receives the
// display's screen number.
xcb_connection_t* connectBefore(MonotonicClock::time_point limit, int* screen, const char* display = nullptr);

}  // namespace platform
