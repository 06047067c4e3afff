// SPDX-License-Identifier: MIT
// The little of the session bus that the floors speak: EXTERNAL
// authentication with the first messages in the same write, method calls
// and returns written little-endian, and the messages that come back
// picked out by the reply they answer or the method they call. Every wait
// ends by the run's 0.8 s.
#pragma once
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

struct bus_message {
    uint8_t bytes[8192];
    size_t size;
};

// Values of a body, aligned as they would be at the start of a message.
void bus_put_u32(struct bus_message* body, uint32_t value);
void bus_put_string(struct bus_message* body, const char* text);

// Appends a method call (or, with a reply serial, its return) to `out`.
void bus_call(struct bus_message* out, uint32_t serial, const char* destination, const char* path,
              const char* interface, const char* member, const char* signature, const struct bus_message* body);
void bus_call_bus(struct bus_message* out, uint32_t serial, const char* member, const char* argument);
void bus_return(struct bus_message* out, uint32_t serial, uint32_t reply_serial, const char* destination,
                const char* signature, const struct bus_message* body);

// Connects to DBUS_SESSION_BUS_ADDRESS (a unix:path) and sends the
// authentication, then `first`; false on any failure.
bool bus_open(const struct bus_message* first);
bool bus_send(const struct bus_message* message);

struct bus_incoming {
    uint8_t type;  // 1 call, 2 return, 3 error, 4 signal
    uint32_t serial;
    char sender[64];
    const uint8_t* body;  // valid until the next bus_receive
    uint32_t body_size;
};
// The next message that answers `reply_serial` or, with `member`, calls
// that method; the others stay for a later look. False when none came in
// time, or when the answer is an error.
bool bus_receive(uint32_t reply_serial, const char* member, struct bus_incoming* found);

// Reads a u32 or a string of a body at *at, aligned; NULL past its end.
uint32_t bus_get_u32(const struct bus_incoming* message, size_t* at);
const char* bus_get_string(const struct bus_incoming* message, size_t* at);

// Milliseconds since the run started (at the first bus_open).
long bus_elapsed_ms(void);
