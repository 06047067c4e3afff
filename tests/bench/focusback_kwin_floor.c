// SPDX-License-Identifier: MIT
// focusback's floor on KWin: the same calls on the session bus, and nothing
// else. Hello, then a script loaded from memory and run: it reports the
// windows front first to our bus name and, given the chosen window's id,
// activates it and reports the active window; the script is unloaded
// again. The choice is the front-most window of the ordinary layer whose
// owner shows a window in the task bar. It prints nothing.
//   focusback_kwin_floor PID SCRIPT_PATH    SCRIPT_PATH: "/Scripting/Script"
//   on KWin 6, "/" on KWin 5; status 0 focused, 1 not within 0.8 s, 2 the
//   owner is PID
#define _GNU_SOURCE
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "floor_bus.h"

static const char kScript[] =
    "(function () {\n"
    "var kwin6 = typeof workspace.windowList === 'function';\n"
    "function describe(w) { return {id: String(w.internalId), pid: w.pid,\n"
    "  plain: !!(w.normalWindow || w.dialog) && !w.popupWindow && w.managed !== false,\n"
    "  onScreen: !w.minimized && !w.hidden && (w.onAllDesktops || (kwin6 ? true : w.desktop === "
    "workspace.currentDesktop || w.desktop === -1)),\n"
    "  keepAbove: !!w.keepAbove, skipTaskbar: !!w.skipTaskbar, opacity: w.opacity}; }\n"
    "var windows = [];\n"
    "if (kwin6) { var s = workspace.stackingOrder; for (var i = 0; i < s.length; i++) windows.push(s[i]); }\n"
    "else { var c = workspace.clientList(); for (var j = 0; j < c.length; j++) windows.push(c[j]);\n"
    "  windows.sort(function (a, b) { return a.stackingOrder - b.stackingOrder; }); }\n"
    "var list = [];\n"
    "for (var k = windows.length - 1; k >= 0; k--) if (windows[k] && !windows[k].deleted) "
    "list.push(describe(windows[k]));\n"
    "callDBus('%s', '/', 'floor.Windows', 'snapshot', JSON.stringify(list), function (id) {\n"
    "  var all = kwin6 ? workspace.windowList() : workspace.clientList();\n"
    "  for (var i = 0; i < all.length; i++) if (String(all[i].internalId) === id) {\n"
    "    if (kwin6) workspace.activeWindow = all[i]; else workspace.activeClient = all[i]; }\n"
    "  var w = kwin6 ? workspace.activeWindow : workspace.activeClient;\n"
    "  callDBus('%s', '/', 'floor.Windows', 'active', JSON.stringify(w ? describe(w) : {}));\n"
    "});\n"
    "})();\n";

// The value of "key": in the object text [from, to), or NULL.
static const char* member_value(const char* from, const char* to, const char* key) {
    const char* found = memmem(from, (size_t)(to - from), key, strlen(key));
    return found ? found + strlen(key) : NULL;
}

struct window {
    char id[64];
    long pid;
    bool ordinary, in_task_bar;
};

int main(int argc, char** argv) {
    if (argc != 3) return 64;
    const long caller = strtol(argv[1], NULL, 10);
    struct bus_message first = {{0}, 0};
    bus_call_bus(&first, 1, "Hello", NULL);
    struct bus_incoming message;
    if (!bus_open(&first) || !bus_receive(1, NULL, &message)) return 1;
    size_t at = 0;
    char us[64], script_name[32];
    const char* name = bus_get_string(&message, &at);
    if (!name || strlen(name) >= sizeof us) return 1;
    strcpy(us, name);

    static char script[sizeof kScript + 128];
    const int script_size = snprintf(script, sizeof script, kScript, us, us);
    const int memory = memfd_create("floor-script", 0);
    if (memory < 0 || write(memory, script, (size_t)script_size) != script_size) return 1;
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/fd/%d", (int)getpid(), memory);
    snprintf(script_name, sizeof script_name, "floor-%d", (int)getpid());
    struct bus_message load = {{0}, 0}, arguments = {{0}, 0};
    bus_put_string(&arguments, path);
    bus_put_string(&arguments, script_name);
    bus_call(&load, 2, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript", "ss", &arguments);
    if (!bus_send(&load) || !bus_receive(2, NULL, &message)) return 1;
    at = 0;
    const int32_t id = (int32_t)bus_get_u32(&message, &at);
    if (id < 0) return 1;
    char object[64];
    snprintf(object, sizeof object, "%s%d", argv[2], id);
    struct bus_message run = {{0}, 0};
    bus_call(&run, 3, "org.kde.KWin", object, "org.kde.kwin.Script", "run", NULL, NULL);
    if (!bus_send(&run) || !bus_receive(0, "snapshot", &message)) return 1;

    // The list, front first: [{"id":"…","pid":N,"plain":…,"onScreen":…,…}, …]
    at = 0;
    const char* list = bus_get_string(&message, &at);
    static struct window windows[4096];
    size_t count = 0;
    for (const char* object_at = list; object_at && (object_at = strstr(object_at, "{\"id\":\"")) && count < 4096;) {
        // The id itself is in braces; "opacity" is the last member.
        const char* last = strstr(object_at, "\"opacity\":");
        const char* end = last ? strchr(last, '}') : NULL;
        if (!end) break;
        struct window* w = &windows[count++];
        snprintf(w->id, sizeof w->id, "%.*s", (int)strcspn(object_at + 7, "\""), object_at + 7);
        const char *pid = member_value(object_at, end, "\"pid\":"), *plain = member_value(object_at, end, "\"plain\":"),
                   *shown = member_value(object_at, end, "\"onScreen\":"),
                   *above = member_value(object_at, end, "\"keepAbove\":"),
                   *skip = member_value(object_at, end, "\"skipTaskbar\":"),
                   *opacity = member_value(object_at, end, "\"opacity\":");
        w->pid = pid ? strtol(pid, NULL, 10) : 0;
        const bool is_plain = plain && !strncmp(plain, "true", 4);
        w->ordinary = is_plain && shown && !strncmp(shown, "true", 4) && above && !strncmp(above, "false", 5) &&
                      opacity && strtod(opacity, NULL) > 0;
        w->in_task_bar = is_plain && skip && !strncmp(skip, "false", 5);
        object_at = end;
    }
    const struct window* chosen = NULL;
    for (size_t i = 0; i < count && !chosen; ++i) {
        if (!windows[i].ordinary) continue;
        for (size_t j = 0; j < count; ++j)
            if (windows[j].pid == windows[i].pid && windows[j].in_task_bar) chosen = &windows[i];
    }
    const bool ours = chosen && chosen->pid == caller;
    struct bus_message answer = {{0}, 0}, target = {{0}, 0};
    bus_put_string(&target, chosen && !ours ? chosen->id : "");
    bus_return(&answer, 4, message.serial, message.sender, "s", &target);
    if (!bus_send(&answer)) return 1;

    int status = !chosen ? 1 : ours ? 2 : 1;
    if (chosen && !ours && bus_receive(0, "active", &message)) {
        at = 0;
        const char* active = bus_get_string(&message, &at);
        const char* pid = active ? strstr(active, "\"pid\":") : NULL;
        if (pid && strtol(pid + 6, NULL, 10) == chosen->pid) status = 0;
        struct bus_message done = {{0}, 0};
        bus_return(&done, 5, message.serial, message.sender, NULL, NULL);
        bus_send(&done);
    }
    struct bus_message unload = {{0}, 0}, unload_name = {{0}, 0};
    bus_put_string(&unload_name, script_name);
    bus_call(&unload, 6, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript", "s", &unload_name);
    if (!bus_send(&unload) || !bus_receive(6, NULL, &message)) return 1;
    return status;
}
