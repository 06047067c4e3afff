// SPDX-License-Identifier: MIT
#pragma once
// Connecting to the X server named by DISPLAY with a time limit. xcb_connect
// waits for the server's setup reply for ever, so a server that accepts the
// connection and never answers would hold the caller. Here a first handshake
// of our own, with Xauthority's cookie, is waited for with the limit; only a
// server that has just accepted it is then connected to through xcb. (xcb
// cannot be handed a connection whose handshake is done: it reads any bytes
// that wait on its socket before it has written its own setup request.)
#include <xcb/xcb.h>

#include "run_loop.h"

namespace platform {

// Null when DISPLAY names no reachable X server, the server refuses us, or
// `limit` passes first. `screen` receives the display's screen number.
xcb_connection_t* connectBefore(MonotonicClock::time_point limit, int* screen);

}  // namespace platform
