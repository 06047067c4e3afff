// SPDX-License-Identifier: MIT
// focusback's floor on sway: one connection to the IPC socket, GET_TREE read
// to its end, and the most recently focused child of the focused container
// focused again with one command. It prints nothing; status 0 when sway
// reports the command's success, 1 otherwise.
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

enum { run_command = 0, get_tree = 4, header_size = 14 };

static int send_message(int fd, uint32_t type, const char* payload) {
    char message[256];
    const uint32_t length = (uint32_t)strlen(payload);
    if (header_size + length > sizeof message) return -1;
    memcpy(message, "i3-ipc", 6);
    memcpy(message + 6, &length, 4);
    memcpy(message + 10, &type, 4);
    memcpy(message + header_size, payload, length);
    return send(fd, message, header_size + length, MSG_NOSIGNAL) == (ssize_t)(header_size + length) ? 0 : -1;
}

static int read_all(int fd, char* into, size_t size) {
    for (size_t have = 0; have < size;) {
        const ssize_t got = recv(fd, into + have, size - have, 0);
        if (got <= 0) return -1;
        have += (size_t)got;
    }
    return 0;
}

// The reply's payload, NUL-terminated; NULL on any failure.
static char* receive_reply(int fd) {
    char header[header_size];
    uint32_t length = 0;
    if (read_all(fd, header, sizeof header) != 0 || memcmp(header, "i3-ipc", 6) != 0) return NULL;
    memcpy(&length, header + 6, 4);
    char* payload = malloc((size_t)length + 1);
    if (!payload || read_all(fd, payload, length) != 0) return NULL;
    payload[length] = '\0';
    return payload;
}

// Where the member `key` (quoted, with its colon) of the object that `at`
// is inside begins its value: nested objects, arrays and strings are stepped
// over. NULL when the object ends first.
static const char* own_member(const char* at, const char* key) {
    const size_t length = strlen(key);
    for (int depth = 0; *at; ++at) {
        if (*at == '"') {
            if (depth == 0 && strncmp(at, key, length) == 0) return at + length;
            for (++at; *at && *at != '"'; ++at)
                if (*at == '\\' && at[1]) ++at;
            if (!*at) return NULL;
        } else if (*at == '{' || *at == '[') {
            ++depth;
        } else if ((*at == '}' || *at == ']') && depth-- == 0) {
            return NULL;
        }
    }
    return NULL;
}

int main(void) {
    const char* path = getenv("SWAYSOCK");
    struct sockaddr_un address = {.sun_family = AF_UNIX};
    if (!path || strlen(path) >= sizeof address.sun_path) return 1;
    strcpy(address.sun_path, path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const struct timeval second = {.tv_sec = 1};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second);
    if (connect(fd, (const struct sockaddr*)&address, sizeof address) != 0 || send_message(fd, get_tree, "") != 0)
        return 1;
    char* tree = receive_reply(fd);
    // The focused node's own focus list, most recent first; its children
    // may come before it.
    const char* focused = tree ? strstr(tree, "\"focused\": true") : NULL;
    const char* focus = focused ? own_member(focused + strlen("\"focused\": true"), "\"focus\": [") : NULL;
    if (!focus) return 1;
    const long child = strtol(focus, NULL, 10);
    if (child <= 0) return 1;
    char command[64];
    snprintf(command, sizeof command, "[con_id=%ld] focus", child);
    if (send_message(fd, run_command, command) != 0) return 1;
    const char* reply = receive_reply(fd);
    return reply && strstr(reply, "\"success\": true") ? 0 : 1;
}
