// SPDX-License-Identifier: MIT
// focusback's floor on GNOME Shell: the same calls on the session bus, and
// nothing else. Authentication, Hello and the extension's owner in one
// write; then the owner's pid and ListWindows; the front-most window of the
// ordinary layer whose owner shows a window in the task bar activated, with
// FocusedPid asked in the same write, and asked again until it names that
// owner. It prints nothing.
//   focusback_gnome_floor PID    status 0 focused, 1 no window or no focus
//                                within 0.8 s, 2 the owner is PID
#define _GNU_SOURCE
#include <poll.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

static const char kName[] = "org.focusback.Windows";
static const char kPath[] = "/org/focusback/Windows";

struct message {
    uint8_t bytes[512];
    size_t size;
};

static void align(struct message* m, size_t to) {
    while (m->size % to) m->bytes[m->size++] = 0;
}
static void put_u32(struct message* m, uint32_t value) {
    align(m, 4);
    memcpy(m->bytes + m->size, &value, 4);
    m->size += 4;
}
static void put_string(struct message* m, const char* text) {
    put_u32(m, (uint32_t)strlen(text));
    memcpy(m->bytes + m->size, text, strlen(text) + 1);
    m->size += strlen(text) + 1;
}
static void put_field(struct message* m, uint8_t code, char type, const char* value) {
    align(m, 8);
    m->bytes[m->size++] = code;
    m->bytes[m->size++] = 1;
    m->bytes[m->size++] = (uint8_t)type;
    m->bytes[m->size++] = 0;
    if (type == 'g') {
        m->bytes[m->size++] = (uint8_t)strlen(value);
        memcpy(m->bytes + m->size, value, strlen(value) + 1);
        m->size += strlen(value) + 1;
    } else {
        put_string(m, value);
    }
}

// A method call; `body` of `body_size` bytes with `signature`, or none.
static void call(struct message* out, uint32_t serial, const char* destination, const char* path, const char* interface,
                 const char* member, const char* signature, const void* body, uint32_t body_size) {
    struct message m = {{'l', 1, 0, 1}, 4};
    put_u32(&m, body_size);
    put_u32(&m, serial);
    const size_t fields_at = m.size;
    put_u32(&m, 0);
    put_field(&m, 1, 'o', path);
    put_field(&m, 2, 's', interface);
    put_field(&m, 3, 's', member);
    put_field(&m, 6, 's', destination);
    if (signature) put_field(&m, 8, 'g', signature);
    const uint32_t fields = (uint32_t)(m.size - fields_at - 4);
    memcpy(m.bytes + fields_at, &fields, 4);
    align(&m, 8);
    memcpy(m.bytes + m.size, body, body_size);
    m.size += body_size;
    memcpy(out->bytes + out->size, m.bytes, m.size);
    out->size += m.size;
}
static void bus_call(struct message* out, uint32_t serial, const char* member, const char* argument) {
    struct message body = {{0}, 0};
    if (argument) put_string(&body, argument);
    call(out, serial, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", member,
         argument ? "s" : NULL, body.bytes, (uint32_t)body.size);
}

static int bus = -1;
static uint8_t incoming[1 << 20];
static size_t have;
static struct timespec started;

static bool wait_input(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long left = 800 - ((now.tv_sec - started.tv_sec) * 1000 + (now.tv_nsec - started.tv_nsec) / 1000000);
    struct pollfd ready = {bus, POLLIN, 0};
    if (left <= 0 || poll(&ready, 1, (int)left) <= 0) return false;
    const ssize_t got = recv(bus, incoming + have, sizeof incoming - have, 0);
    if (got <= 0) return false;
    have += (size_t)got;
    return true;
}

// The body of the reply to `serial` (signals and other replies passed
// over), copied to `body`; its size, or -1 on an error reply or no reply.
static long reply_to(uint32_t serial, uint8_t* body, size_t room) {
    for (;;) {
        size_t at = 0;
        while (have - at >= 16) {
            uint32_t body_size, fields;
            memcpy(&body_size, incoming + at + 4, 4);
            memcpy(&fields, incoming + at + 12, 4);
            const size_t header = (16 + fields + 7) & ~(size_t)7, total = header + body_size;
            if (have - at < total) break;
            // REPLY_SERIAL among the header fields, each an 8-aligned (yv).
            uint32_t replied = 0;
            const size_t fields_end = at + 16 + fields;
            for (size_t f = at + 16; f < fields_end;) {
                f = at + ((f - at + 7) & ~(size_t)7);
                if (f + 4 > fields_end) break;
                const uint8_t code = incoming[f], type = incoming[f + 2];
                size_t value = f + 3 + incoming[f + 1];
                if (type == 'g') {
                    f = value + 1 + incoming[value] + 1;
                    continue;
                }
                value = at + ((value - at + 3) & ~(size_t)3);
                uint32_t word;
                memcpy(&word, incoming + value, 4);
                if (code == 5 && type == 'u') replied = word;
                f = value + 4 + (type == 's' || type == 'o' ? word + 1 : 0);
            }
            const uint8_t type = incoming[at + 1];
            if (replied == serial && (type == 2 || type == 3)) {
                const long size = type == 2 && body_size <= room ? (long)body_size : -1;
                if (size >= 0) memcpy(body, incoming + at + header, body_size);
                // Only this one goes: a reply to a later call may have come first.
                memmove(incoming + at, incoming + at + total, have - at - total);
                have -= total;
                return size;
            }
            at += total;
        }
        if (!wait_input()) return -1;
    }
}

static uint32_t get_u32(const uint8_t* body, size_t* at) {
    *at = (*at + 3) & ~(size_t)3;
    uint32_t value;
    memcpy(&value, body + *at, 4);
    *at += 4;
    return value;
}

struct window {
    uint64_t id;
    int32_t pid;
    bool plain, shown, in_task_bar;
};

int main(int argc, char** argv) {
    if (argc != 2) return 64;
    const long caller = strtol(argv[1], NULL, 10);
    clock_gettime(CLOCK_MONOTONIC, &started);
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    struct sockaddr_un socket_address = {.sun_family = AF_UNIX};
    if (!address || strncmp(address, "unix:path=", 10) != 0) return 1;
    snprintf(socket_address.sun_path, sizeof socket_address.sun_path, "%.*s", (int)strcspn(address + 10, ","),
             address + 10);
    bus = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(bus, (const struct sockaddr*)&socket_address, sizeof socket_address) != 0) return 1;

    static uint8_t body[1 << 20];
    char auth[64];
    const int auth_size = snprintf(auth, sizeof auth, "%cAUTH EXTERNAL ", 0);
    char uid[16];
    snprintf(uid, sizeof uid, "%u", (unsigned)getuid());
    struct message first = {{0}, 0};
    memcpy(first.bytes, auth, (size_t)auth_size);
    first.size = (size_t)auth_size;
    for (const char* c = uid; *c; ++c) first.size += (size_t)sprintf((char*)first.bytes + first.size, "%02x", *c);
    memcpy(first.bytes + first.size, "\r\nBEGIN\r\n", 9);
    first.size += 9;
    bus_call(&first, 1, "Hello", NULL);
    bus_call(&first, 2, "GetNameOwner", kName);
    if (send(bus, first.bytes, first.size, MSG_NOSIGNAL) != (ssize_t)first.size) return 1;
    // The server's "OK GUID" line comes before any message.
    while (!memmem(incoming, have, "\r\n", 2))
        if (!wait_input()) return 1;
    const size_t line = (size_t)((uint8_t*)memmem(incoming, have, "\r\n", 2) - incoming) + 2;
    if (strncmp((char*)incoming, "OK ", 3) != 0) return 1;
    memmove(incoming, incoming + line, have - line);
    have -= line;
    char owner[256];
    size_t at = 0;
    if (reply_to(1, body, sizeof body) < 0 || reply_to(2, body, sizeof body) < 0) return 1;
    const uint32_t owner_size = get_u32(body, &at);
    if (owner_size >= sizeof owner) return 1;
    memcpy(owner, body + at, owner_size + 1);

    struct message second = {{0}, 0};
    bus_call(&second, 3, "GetConnectionUnixProcessID", owner);
    call(&second, 4, owner, kPath, kName, "ListWindows", NULL, NULL, 0);
    if (send(bus, second.bytes, second.size, MSG_NOSIGNAL) != (ssize_t)second.size) return 1;
    if (reply_to(3, body, sizeof body) < 0) return 1;
    const long list_size = reply_to(4, body, sizeof body);
    if (list_size < 4) return 1;

    // a(tisbbbu), front first.
    static struct window windows[4096];
    size_t count = 0;
    at = 0;
    const uint32_t array = get_u32(body, &at);
    at = (at + 7) & ~(size_t)7;
    const size_t end = at + array;
    while (at < end && count < 4096) {
        at = (at + 7) & ~(size_t)7;
        struct window* w = &windows[count++];
        memcpy(&w->id, body + at, 8);
        at += 8;
        w->pid = (int32_t)get_u32(body, &at);
        const uint32_t type_size = get_u32(body, &at);
        const char* type = (const char*)body + at;
        at += type_size + 1;
        const bool skip_taskbar = get_u32(body, &at), minimized = get_u32(body, &at), on_workspace = get_u32(body, &at);
        const uint32_t opacity = get_u32(body, &at);
        w->plain = !strcmp(type, "normal") || !strcmp(type, "dialog") || !strcmp(type, "modal_dialog");
        w->shown = !minimized && on_workspace && opacity > 0;
        w->in_task_bar = w->plain && !skip_taskbar;
    }
    const struct window* chosen = NULL;
    for (size_t i = 0; i < count && !chosen; ++i) {
        if (!windows[i].plain || !windows[i].shown) continue;
        for (size_t j = 0; j < count; ++j)
            if (windows[j].pid == windows[i].pid && windows[j].in_task_bar) chosen = &windows[i];
    }
    if (!chosen) return 1;
    if (chosen->pid == caller) return 2;

    for (uint32_t serial = 5;; serial += 2) {
        struct message ask = {{0}, 0};
        if (serial == 5) call(&ask, serial, owner, kPath, kName, "Activate", "t", &chosen->id, 8);
        call(&ask, serial + 1, owner, kPath, kName, "FocusedPid", NULL, NULL, 0);
        if (send(bus, ask.bytes, ask.size, MSG_NOSIGNAL) != (ssize_t)ask.size) return 1;
        if (serial == 5 && reply_to(5, body, sizeof body) < 0) return 1;
        if (reply_to(serial + 1, body, sizeof body) < 4) return 1;
        int32_t focused;
        memcpy(&focused, body, 4);
        if (focused == chosen->pid) return 0;
        usleep(10000);
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if ((now.tv_sec - started.tv_sec) * 1000 + (now.tv_nsec - started.tv_nsec) / 1000000 > 800) return 1;
    }
}
