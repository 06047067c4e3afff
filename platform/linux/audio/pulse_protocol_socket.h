// SPDX-License-Identifier: MIT
#pragma once
// The native protocol's bytes over a non-blocking local socket, every wait
// bounded by the deadline: the first message carries our credentials as the
// client library sends them, and reads are buffered into frames, so a server
// that drips its bytes one at a time costs no more than the deadline.
#include <functional>
#include <string_view>

#include "posix_unix_socket.h"
#include "pulse_protocol_frames.h"

namespace platform::pulse::protocol {

// Writes all of `bytes`, the first part with SCM_CREDENTIALS attached (our
// pid, uid and gid, which the kernel checks and the server trusts in place
// of a cookie for a client of its own user).
bool sendWithCredentials(int fd, std::string_view bytes, Deadline deadline);

enum class Received { bytes, closed, failed };

// Waits for bytes until the deadline and adds what has arrived to `frames`.
// While none are there, `whileWaiting` is called for one short step of other
// work at a time, until it returns false.
Received receiveSome(int fd, FrameAssembler& frames, Deadline deadline, const std::function<bool()>& whileWaiting = {});

}  // namespace platform::pulse::protocol
