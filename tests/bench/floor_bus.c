// SPDX-License-Identifier: MIT
#define _GNU_SOURCE
#include "floor_bus.h"

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

enum { run_limit_ms = 800 };

static int bus = -1;
static uint8_t incoming[1 << 20], current[1 << 20];
static size_t have;
static struct timespec started;

static void align(struct bus_message* m, size_t to) {
    while (m->size % to) m->bytes[m->size++] = 0;
}
void bus_put_u32(struct bus_message* m, uint32_t value) {
    align(m, 4);
    memcpy(m->bytes + m->size, &value, 4);
    m->size += 4;
}
void bus_put_string(struct bus_message* m, const char* text) {
    bus_put_u32(m, (uint32_t)strlen(text));
    memcpy(m->bytes + m->size, text, strlen(text) + 1);
    m->size += strlen(text) + 1;
}
static void put_field(struct bus_message* m, uint8_t code, char type, const char* value) {
    align(m, 8);
    const uint8_t head[] = {code, 1, (uint8_t)type, 0};
    memcpy(m->bytes + m->size, head, 4);
    m->size += 4;
    if (type == 'g') {
        m->bytes[m->size++] = (uint8_t)strlen(value);
        memcpy(m->bytes + m->size, value, strlen(value) + 1);
        m->size += strlen(value) + 1;
    } else {
        bus_put_string(m, value);
    }
}
static void put_u32_field(struct bus_message* m, uint8_t code, uint32_t value) {
    align(m, 8);
    const uint8_t head[] = {code, 1, 'u', 0};
    memcpy(m->bytes + m->size, head, 4);
    m->size += 4;
    bus_put_u32(m, value);
}

static void message(struct bus_message* out, uint8_t type, uint32_t serial, uint32_t reply_serial,
                    const char* destination, const char* path, const char* interface, const char* member,
                    const char* signature, const struct bus_message* body) {
    struct bus_message m = {{'l', type, 0, 1}, 4};
    bus_put_u32(&m, body ? (uint32_t)body->size : 0);
    bus_put_u32(&m, serial);
    const size_t fields_at = m.size;
    bus_put_u32(&m, 0);
    if (path) put_field(&m, 1, 'o', path);
    if (interface) put_field(&m, 2, 's', interface);
    if (member) put_field(&m, 3, 's', member);
    if (reply_serial) put_u32_field(&m, 5, reply_serial);
    put_field(&m, 6, 's', destination);
    if (signature) put_field(&m, 8, 'g', signature);
    const uint32_t fields = (uint32_t)(m.size - fields_at - 4);
    memcpy(m.bytes + fields_at, &fields, 4);
    align(&m, 8);
    if (body) {
        memcpy(m.bytes + m.size, body->bytes, body->size);
        m.size += body->size;
    }
    memcpy(out->bytes + out->size, m.bytes, m.size);
    out->size += m.size;
}

void bus_call(struct bus_message* out, uint32_t serial, const char* destination, const char* path,
              const char* interface, const char* member, const char* signature, const struct bus_message* body) {
    message(out, 1, serial, 0, destination, path, interface, member, signature, body);
}
void bus_call_bus(struct bus_message* out, uint32_t serial, const char* member, const char* argument) {
    struct bus_message body = {{0}, 0};
    if (argument) bus_put_string(&body, argument);
    bus_call(out, serial, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", member,
             argument ? "s" : NULL, argument ? &body : NULL);
}
void bus_return(struct bus_message* out, uint32_t serial, uint32_t reply_serial, const char* destination,
                const char* signature, const struct bus_message* body) {
    message(out, 2, serial, reply_serial, destination, NULL, NULL, NULL, signature, body);
}

long bus_elapsed_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - started.tv_sec) * 1000 + (now.tv_nsec - started.tv_nsec) / 1000000;
}

static bool wait_input(void) {
    const long left = run_limit_ms - bus_elapsed_ms();
    struct pollfd ready = {bus, POLLIN, 0};
    if (left <= 0 || poll(&ready, 1, (int)left) <= 0) return false;
    const ssize_t got = recv(bus, incoming + have, sizeof incoming - have, 0);
    if (got <= 0) return false;
    have += (size_t)got;
    return true;
}

bool bus_send(const struct bus_message* m) {
    return send(bus, m->bytes, m->size, MSG_NOSIGNAL) == (ssize_t)m->size;
}

bool bus_open(const struct bus_message* first) {
    clock_gettime(CLOCK_MONOTONIC, &started);
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    struct sockaddr_un socket_address = {.sun_family = AF_UNIX};
    if (!address || strncmp(address, "unix:path=", 10) != 0) return false;
    snprintf(socket_address.sun_path, sizeof socket_address.sun_path, "%.*s", (int)strcspn(address + 10, ","),
             address + 10);
    bus = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(bus, (const struct sockaddr*)&socket_address, sizeof socket_address) != 0) return false;
    struct bus_message opening = {{0}, 1};  // the credentials' NUL byte
    opening.size += (size_t)sprintf((char*)opening.bytes + 1, "AUTH EXTERNAL ");
    char uid[16];
    snprintf(uid, sizeof uid, "%u", (unsigned)getuid());
    for (const char* c = uid; *c; ++c) opening.size += (size_t)sprintf((char*)opening.bytes + opening.size, "%02x", *c);
    opening.size += (size_t)sprintf((char*)opening.bytes + opening.size, "\r\nBEGIN\r\n");
    memcpy(opening.bytes + opening.size, first->bytes, first->size);
    opening.size += first->size;
    if (!bus_send(&opening)) return false;
    // The server's "OK GUID" line comes before any message.
    const uint8_t* end;
    while (!(end = memmem(incoming, have, "\r\n", 2)))
        if (!wait_input()) return false;
    if (strncmp((const char*)incoming, "OK ", 3) != 0) return false;
    const size_t line = (size_t)(end - incoming) + 2;
    memmove(incoming, incoming + line, have - line);
    have -= line;
    return true;
}

// The header fields of the message at `at`: each an 8-aligned (yv).
static void read_fields(size_t at, size_t fields, uint32_t* reply_serial, const char** member, const char** sender) {
    const size_t end = at + 16 + fields;
    for (size_t f = at + 16; f < end;) {
        f = at + ((f - at + 7) & ~(size_t)7);
        if (f + 4 > end) break;
        const uint8_t code = incoming[f], type = incoming[f + 2];
        size_t value = f + 3 + incoming[f + 1];
        if (type == 'g') {
            f = value + 1 + incoming[value] + 1;
            continue;
        }
        value = at + ((value - at + 3) & ~(size_t)3);
        uint32_t word;
        memcpy(&word, incoming + value, 4);
        if (code == 5 && type == 'u') *reply_serial = word;
        if (code == 3 && type == 's') *member = (const char*)incoming + value + 4;
        if (code == 7 && type == 's') *sender = (const char*)incoming + value + 4;
        f = value + 4 + (type == 's' || type == 'o' ? word + 1 : 0);
    }
}

bool bus_receive(uint32_t reply_serial, const char* member, struct bus_incoming* found) {
    for (;;) {
        for (size_t at = 0; have - at >= 16;) {
            uint32_t body_size, fields;
            memcpy(&body_size, incoming + at + 4, 4);
            memcpy(&fields, incoming + at + 12, 4);
            const size_t header = (16 + fields + 7) & ~(size_t)7, total = header + body_size;
            if (have - at < total) break;
            uint32_t replied = 0;
            const char *called = NULL, *sender = "";
            read_fields(at, fields, &replied, &called, &sender);
            const uint8_t type = incoming[at + 1];
            const bool answer = reply_serial && replied == reply_serial && (type == 2 || type == 3);
            const bool call = member && type == 1 && called && strcmp(called, member) == 0;
            if (answer || call) {
                found->type = type;
                memcpy(&found->serial, incoming + at + 8, 4);
                snprintf(found->sender, sizeof found->sender, "%s", sender);
                memcpy(current, incoming + at + header, body_size);
                found->body = current;
                found->body_size = body_size;
                // Only this one goes: a reply to a later call may have come first.
                memmove(incoming + at, incoming + at + total, have - at - total);
                have -= total;
                return type != 3;
            }
            at += total;
        }
        if (!wait_input()) return false;
    }
}

uint32_t bus_get_u32(const struct bus_incoming* m, size_t* at) {
    *at = (*at + 3) & ~(size_t)3;
    uint32_t value = 0;
    if (*at + 4 <= m->body_size) memcpy(&value, m->body + *at, 4);
    *at += 4;
    return value;
}
const char* bus_get_string(const struct bus_incoming* m, size_t* at) {
    const uint32_t length = bus_get_u32(m, at);
    if (*at + length + 1 > m->body_size) return NULL;
    const char* text = (const char*)m->body + *at;
    *at += length + 1;
    return text;
}
