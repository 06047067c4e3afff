// SPDX-License-Identifier: MIT
#include "xcb_bounded_connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "posix_host_name.h"
#include "posix_poll.h"
#include "posix_regular_file.h"
#include "posix_unix_socket.h"
#include "xauthority_rules.h"

namespace platform {
namespace {

constexpr int kX11TcpPort = 6000;

// The local socket, in the abstract namespace first as the X server's own
// library tries it.
UniqueFd connectLocal(int display, MonotonicClock::time_point limit) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
    if (auto connected = connectAbstractUnixSocket(path, limit)) return connected;
    return connectUnixSocket(path, limit);
}

struct AuthAddress {
    std::uint16_t family = xauthority::kFamilyLocal;
    std::string address;  // the host name for local connections, the raw address otherwise
};

// The host's addresses, resolved in the background and waited for until the
// limit: a resolver that does not answer is left behind, never waited on.
addrinfo* resolveBefore(const std::string& host, const std::string& port, MonotonicClock::time_point limit) {
    // The request outlives this call when the resolver is still at work: it is
    // then left to the resolver, which writes its answer into it.
    auto* request = new gaicb{};
    auto* hints = new addrinfo{};
    hints->ai_socktype = SOCK_STREAM;
    const auto* names = new std::pair<std::string, std::string>(host, port);
    request->ar_name = names->first.c_str();
    request->ar_service = names->second.c_str();
    request->ar_request = hints;
    gaicb* list[] = {request};
    if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
        delete names;
        delete hints;
        delete request;
        return nullptr;
    }
    while (gai_error(request) == EAI_INPROGRESS) {
        if (MonotonicClock::now() >= limit) {
            if (gai_cancel(request) == EAI_NOTCANCELED) return nullptr;  // still at work: left to it
            break;
        }
        const timespec timeout = timeLeft(limit);
        gai_suspend(list, 1, &timeout);
    }
    addrinfo* found = gai_error(request) == 0 ? request->ar_result : nullptr;
    delete names;
    delete hints;
    delete request;
    return found;
}

UniqueFd connectTcp(const std::string& host, int display, MonotonicClock::time_point limit, AuthAddress& auth) {
    addrinfo* found = resolveBefore(host, std::to_string(kX11TcpPort + display), limit);
    if (!found) return {};
    UniqueFd connected;
    for (const addrinfo* at = found; at && connected.get() < 0; at = at->ai_next) {
        connected = connectSocket(at->ai_family, at->ai_addr, at->ai_addrlen, limit);
        if (connected.get() < 0) continue;
        const int on = 1;
        setsockopt(connected.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // A loopback connection is named like a local one in Xauthority.
        if (at->ai_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(at->ai_addr);
            const auto* bytes = reinterpret_cast<const char*>(&in->sin_addr);
            if (static_cast<unsigned char>(bytes[0]) != 127)
                auth = {xauthority::kFamilyInternet, std::string(bytes, 4)};
        } else if (at->ai_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(at->ai_addr);
            if (!IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr))
                auth = {xauthority::kFamilyInternet6, std::string(reinterpret_cast<const char*>(&in6->sin6_addr), 16)};
        }
    }
    freeaddrinfo(found);
    return connected;
}

// The authority file's cookie for this display, if there is one. The file
// is read only when it is a regular one, and opened without waiting.
xauthority::Cookie cookieFor(const AuthAddress& where, int display) {
    std::string path;
    if (const char* named = std::getenv("XAUTHORITY"))
        path = named;
    else if (const char* home = std::getenv("HOME"))
        path = std::string(home) + "/.Xauthority";
    const auto file = path.empty() ? std::nullopt : readRegularFile(AT_FDCWD, path.c_str());
    if (!file) return {};
    const std::string address = where.family == xauthority::kFamilyLocal ? hostName().value_or("") : where.address;
    return xauthority::cookieFor(*file, where.family, address, std::to_string(display)).value_or(xauthority::Cookie{});
}

std::string pad4(std::string text) {
    text.resize((text.size() + 3) & ~std::size_t(3), '\0');
    return text;
}

// The connection setup request, in this machine's byte order.
std::string setupRequest(const xauthority::Cookie& cookie) {
    std::string request(12, '\0');
    const std::uint16_t one = 1;
    request[0] = *reinterpret_cast<const char*>(&one) == 1 ? 'l' : 'B';
    const std::uint16_t fields[] = {11, 0, std::uint16_t(cookie.name.size()), std::uint16_t(cookie.data.size())};
    std::memcpy(&request[2], fields, sizeof fields);
    return request + pad4(cookie.name) + pad4(cookie.data);
}

// The server's whole setup reply when it accepts us; empty otherwise.
std::string setupReply(int fd, MonotonicClock::time_point limit) {
    std::string reply(8, '\0');
    if (!readExactly(fd, reply.data(), reply.size(), limit)) return {};
    constexpr char kSuccess = 1;
    std::uint16_t words = 0;  // additional data, in 4-byte units
    std::memcpy(&words, &reply[6], sizeof words);
    reply.resize(8 + std::size_t(words) * 4);
    if (!readExactly(fd, reply.data() + 8, reply.size() - 8, limit)) return {};
    return reply[0] == kSuccess ? reply : std::string();
}

// Hands xcb the connection, with the server's answer to the setup request
// we sent. xcb writes its own setup request and waits for the reply with no
// bound, so it makes that exchange with a peer of ours over a socket pair,
// which reads the server's reply meanwhile (the peer starts while the server
// answers) and passes it on, or hangs up when the server refuses us or the
// limit passes; then xcb's descriptor is pointed at the server, which is at
// the same point. The reply is passed only once xcb's request has come: xcb
// would take bytes waiting before it wrote for replies.
xcb_connection_t* adoptConnection(UniqueFd server, MonotonicClock::time_point limit) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) return nullptr;
    UniqueFd ours{pair[1]};
    std::thread peer;
    try {
        peer = std::thread([&] {
            char request[12];  // xcb sends no authorization: the request's fixed part alone
            if (!readExactly(ours.get(), request, sizeof request, limit)) {
                shutdown(ours.get(), SHUT_RDWR);
                return;
            }
            const std::string reply = setupReply(server.get(), limit);
            if (reply.empty() || !writeAll(ours.get(), reply, limit)) shutdown(ours.get(), SHUT_RDWR);
        });
    } catch (const std::system_error&) {
        close(pair[0]);
        return nullptr;
    }
    xcb_connection_t* connection = xcb_connect_to_fd(pair[0], nullptr);
    peer.join();
    if (xcb_connection_has_error(connection) ||
        dup3(server.get(), xcb_get_file_descriptor(connection), O_CLOEXEC) < 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return connection;
}

}  // namespace

xcb_connection_t* connectBefore(MonotonicClock::time_point limit, int* screen, const char* displayName) {
    char* host = nullptr;
    int display = 0;
    *screen = 0;
    if (!xcb_parse_display(displayName, &host, &display, screen)) return nullptr;
    std::string hostText = host;
    std::free(host);
    // An IPv6 address may be written in brackets, as in "[::1]:0"; the resolver takes it bare.
    if (hostText.size() > 2 && hostText.front() == '[' && hostText.back() == ']')
        hostText = hostText.substr(1, hostText.size() - 2);

    AuthAddress auth;
    UniqueFd server = hostText.empty() || hostText == "unix" ? connectLocal(display, limit)
                                                             : connectTcp(hostText, display, limit, auth);
    if (server.get() < 0) return nullptr;
    if (!writeAll(server.get(), setupRequest(cookieFor(auth, display)), limit)) return nullptr;
    return adoptConnection(std::move(server), limit);
}

}  // namespace platform
