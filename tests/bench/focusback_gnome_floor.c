// SPDX-License-Identifier: MIT
// focusback's floor on GNOME Shell: the same calls on the session bus, and
// nothing else. Authentication, Hello and the extension's owner in one
// write; then the owner's pid and ListWindows; the front-most window of the
// ordinary layer whose owner shows a window in the task bar activated, with
// FocusedPid asked in the same write, and asked again until it names that
// owner. It prints nothing.
//   focusback_gnome_floor PID    status 0 focused, 1 no window or no focus
//                                within 0.8 s, 2 the owner is PID
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "floor_bus.h"

static const char kName[] = "org.focusback.Windows";
static const char kPath[] = "/org/focusback/Windows";

struct window {
    uint64_t id;
    int32_t pid;
    bool plain, shown, in_task_bar;
};

int main(int argc, char** argv) {
    if (argc != 2) return 64;
    const long caller = strtol(argv[1], NULL, 10);
    struct bus_message first = {{0}, 0};
    bus_call_bus(&first, 1, "Hello", NULL);
    bus_call_bus(&first, 2, "GetNameOwner", kName);
    struct bus_incoming reply;
    if (!bus_open(&first) || !bus_receive(1, NULL, &reply) || !bus_receive(2, NULL, &reply)) return 1;
    size_t at = 0;
    char owner[64];
    const char* name = bus_get_string(&reply, &at);
    if (!name || strlen(name) >= sizeof owner) return 1;
    strcpy(owner, name);

    struct bus_message second = {{0}, 0};
    bus_call_bus(&second, 3, "GetConnectionUnixProcessID", owner);
    bus_call(&second, 4, owner, kPath, kName, "ListWindows", NULL, NULL);
    if (!bus_send(&second) || !bus_receive(3, NULL, &reply) || !bus_receive(4, NULL, &reply)) return 1;

    // a(tisbbbu), front first.
    static struct window windows[4096];
    size_t count = 0;
    at = 0;
    const uint32_t array = bus_get_u32(&reply, &at);
    at = (at + 7) & ~(size_t)7;
    const size_t end = at + array;
    while (at < end && end <= reply.body_size && count < 4096) {
        at = (at + 7) & ~(size_t)7;
        struct window* w = &windows[count++];
        memcpy(&w->id, reply.body + at, 8);
        at += 8;
        w->pid = (int32_t)bus_get_u32(&reply, &at);
        const char* type = bus_get_string(&reply, &at);
        const bool skip_taskbar = bus_get_u32(&reply, &at), minimized = bus_get_u32(&reply, &at),
                   on_workspace = bus_get_u32(&reply, &at);
        const uint32_t opacity = bus_get_u32(&reply, &at);
        if (!type) return 1;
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

    for (uint32_t serial = 5; bus_elapsed_ms() < 800; serial += 2) {
        struct bus_message ask = {{0}, 0};
        if (serial == 5) {
            struct bus_message id = {{0}, 0};
            memcpy(id.bytes, &chosen->id, 8);
            id.size = 8;
            bus_call(&ask, serial, owner, kPath, kName, "Activate", "t", &id);
        }
        bus_call(&ask, serial + 1, owner, kPath, kName, "FocusedPid", NULL, NULL);
        if (!bus_send(&ask) || (serial == 5 && !bus_receive(5, NULL, &reply)) || !bus_receive(serial + 1, NULL, &reply))
            return 1;
        at = 0;
        if ((int32_t)bus_get_u32(&reply, &at) == chosen->pid) return 0;
        usleep(10000);
    }
    return 1;
}
