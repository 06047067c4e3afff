// SPDX-License-Identifier: MIT
// For the end-to-end tests: a process that owns a name on the session bus
// and listens on Unix sockets, and never answers anything, so that the pid
// behind the name and behind each socket is the same, as a compositor's is.
// Prints "ready" once the name is its own, then waits until killed.
//   silent_bus_name NAME [SOCKET_PATH...]
#include <sys/socket.h>
#include <sys/un.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: silent_bus_name NAME [SOCKET_PATH...]\n");
        return 64;
    }
    for (int i = 2; i < argc; ++i) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, argv[i], sizeof address.sun_path - 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
            std::perror(argv[i]);
            return 1;
        }
    }
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0 || sd_bus_request_name(bus, argv[1], 0) < 0) {
        std::fprintf(stderr, "cannot own %s\n", argv[1]);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    // Connections queue up unaccepted and calls unread: nothing is ever answered.
    for (;;) pause();
}
