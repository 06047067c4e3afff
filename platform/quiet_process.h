// SPDX-License-Identifier: MIT
#pragma once

namespace platform {

// For programs whose caller reads only their exit status and standard output:
// standard error goes to /dev/null, so nothing a library prints reaches the
// caller, and a reader that closes its end early makes writes fail instead of
// killing the process.
void runQuietly();

}  // namespace platform
