// SPDX-License-Identifier: MIT
// micprobe's floor: the questions micprobe asks the sound server, and
// nothing else. It finds the socket and the cookie as a desktop session's
// client does, connects, sends AUTH and SET_CLIENT_NAME in one write with
// its credentials, and once both are answered the four queries pipelined
// (the server info and the lists of sources, clients and recording
// streams), reading every reply to its end. It prints nothing; status 0
// when every request got its reply, 1 otherwise.
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

enum { auth = 8, set_client_name = 9, server_info = 20, sources = 24, clients = 28, streams = 32 };
enum { reply = 2, header_size = 20, version = 35, cookie_size = 256 };

struct buffer {
    uint8_t bytes[1024];
    size_t size;
};

static void put(struct buffer* b, const void* bytes, size_t size) {
    memcpy(b->bytes + b->size, bytes, size);
    b->size += size;
}
static void put_u32(struct buffer* b, uint32_t value) {
    const uint8_t bytes[] = {'L', value >> 24, value >> 16, value >> 8, value};
    put(b, bytes, sizeof bytes);
}
static void put_arbitrary(struct buffer* b, const void* bytes, uint32_t size) {
    const uint8_t head[] = {'x', size >> 24, size >> 16, size >> 8, size};
    put(b, head, sizeof head);
    put(b, bytes, size);
}
static void put_property(struct buffer* b, const char* key, const char* value) {
    put(b, "t", 1);
    put(b, key, strlen(key) + 1);
    put_u32(b, (uint32_t)strlen(value) + 1);
    put_arbitrary(b, value, (uint32_t)strlen(value) + 1);
}
// A control frame's header, its length filled in by end_frame.
static size_t begin_frame(struct buffer* b, uint32_t command, uint32_t tag) {
    const size_t start = b->size;
    static const uint8_t control[header_size] = {0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
    put(b, control, sizeof control);
    put_u32(b, command);
    put_u32(b, tag);
    return start;
}
static void end_frame(struct buffer* b, size_t start) {
    const uint32_t length = (uint32_t)(b->size - start - header_size);
    const uint8_t bytes[] = {length >> 24, length >> 16, length >> 8, length};
    memcpy(b->bytes + start, bytes, sizeof bytes);
}

static uint32_t big32(const uint8_t* bytes) {
    return (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3];
}

// Reads until `count` replies came, each frame whole; 0 when all are replies.
static int read_replies(int fd, int count) {
    static uint8_t bytes[1 << 20];
    size_t have = 0;
    while (count > 0) {
        const ssize_t got = recv(fd, bytes + have, sizeof bytes - have, 0);
        if (got <= 0) return 1;
        have += (size_t)got;
        size_t at = 0;
        while (count > 0 && have - at >= header_size) {
            const size_t length = big32(bytes + at);
            if (length > sizeof bytes - header_size) return 1;
            if (have - at - header_size < length) break;
            // A control packet: 'L' command, 'L' tag.
            if (length < 10 || big32(bytes + at + header_size + 1) != reply) return 1;
            at += header_size + length;
            --count;
        }
        memmove(bytes, bytes + at, have - at);
        have -= at;
    }
    return have == 0 ? 0 : 1;
}

static void read_file(const char* path, void* into, size_t size) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (read(fd, into, size) != (ssize_t)size) memset(into, 0, size);
    close(fd);
}

int main(void) {
    struct sockaddr_un address = {.sun_family = AF_UNIX};
    const char* runtime = getenv("PULSE_RUNTIME_PATH");
    if (runtime)
        snprintf(address.sun_path, sizeof address.sun_path, "%s/native", runtime);
    else if ((runtime = getenv("XDG_RUNTIME_DIR")))
        snprintf(address.sun_path, sizeof address.sun_path, "%s/pulse/native", runtime);
    else
        return 1;

    char path[4096];
    uint8_t cookie[cookie_size] = {0};
    const char* config = getenv("XDG_CONFIG_HOME");
    if (getenv("PULSE_COOKIE"))
        snprintf(path, sizeof path, "%s", getenv("PULSE_COOKIE"));
    else if (config)
        snprintf(path, sizeof path, "%s/pulse/cookie", config);
    else
        snprintf(path, sizeof path, "%s/.config/pulse/cookie", getenv("HOME") ? getenv("HOME") : "");
    read_file(path, cookie, sizeof cookie);
    char machine_id[33] = {0};
    read_file("/etc/machine-id", machine_id, 32);

    struct buffer opening = {.size = 0};
    size_t frame = begin_frame(&opening, auth, 0);
    put_u32(&opening, version);
    put_arbitrary(&opening, cookie, sizeof cookie);
    end_frame(&opening, frame);
    frame = begin_frame(&opening, set_client_name, 1);
    char pid[16];
    snprintf(pid, sizeof pid, "%d", (int)getpid());
    put(&opening, "P", 1);
    put_property(&opening, "application.name", "micprobe-floor");
    put_property(&opening, "application.process.id", pid);
    put_property(&opening, "application.process.binary", "micprobe-floor");
    if (machine_id[0]) put_property(&opening, "application.process.machine_id", machine_id);
    put(&opening, "N", 1);
    end_frame(&opening, frame);

    struct buffer queries = {.size = 0};
    const uint32_t commands[] = {server_info, sources, clients, streams};
    for (uint32_t i = 0; i < 4; ++i) end_frame(&queries, begin_frame(&queries, commands[i], 2 + i));

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const struct timeval second = {.tv_sec = 1};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second);
    if (connect(fd, (const struct sockaddr*)&address, sizeof address) != 0) return 1;

    const struct ucred credentials = {getpid(), getuid(), getgid()};
    union {
        struct cmsghdr header;
        char bytes[CMSG_SPACE(sizeof credentials)];
    } control = {0};
    struct iovec part = {opening.bytes, opening.size};
    struct msghdr message = {
        .msg_iov = &part, .msg_iovlen = 1, .msg_control = &control, .msg_controllen = sizeof control};
    control.header.cmsg_level = SOL_SOCKET;
    control.header.cmsg_type = SCM_CREDENTIALS;
    control.header.cmsg_len = CMSG_LEN(sizeof credentials);
    memcpy(CMSG_DATA(&control.header), &credentials, sizeof credentials);
    if (sendmsg(fd, &message, MSG_NOSIGNAL) != (ssize_t)opening.size || read_replies(fd, 2) != 0) return 1;
    // pipewire-pulse answers queries sent before the name's reply with empty lists.
    if (send(fd, queries.bytes, queries.size, MSG_NOSIGNAL) != (ssize_t)queries.size) return 1;
    return read_replies(fd, 4);
}
