// SPDX-License-Identifier: MIT
#include "xcb_bounded_connect.h"

#include <X11/X.h>
#include <X11/Xauth.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "posix_unix_socket.h"

namespace platform {
namespace {

// Display n listens on this port plus n, so display 2 is reached at 6002.
constexpr int kX11TcpPort = 6000;
// The one authorization scheme asked for; cookieFor looks for no other.
constexpr char kCookieName[] = "MIT-MAGIC-COOKIE-1";

// The local socket, in the abstract namespace first as the X server's own
// library tries it; `family` and `address` receive what names it in Xauthority.
UniqueFd connectLocal(int display, MonotonicClock::time_point limit) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
    for (const bool abstract : {true, false}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;  // abstract names start with a NUL byte
        // The name must leave room for one more byte, the leading NUL of an abstract name or the
        // closing NUL of a path.
        if (path.size() + offset >= sizeof address.sun_path) return UniqueFd();
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        // In the abstract namespace each counted byte belongs to the name, so a closing NUL would
        // name another socket; a filesystem path does count its NUL. For display 0 the path has 17
        // characters, and both forms come to 18 bytes after the family field.
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
        if (auto connected = connectSocket(AF_UNIX, reinterpret_cast<sockaddr*>(&address), length, limit);
            connected.get() >= 0)
            return connected;
    }
    return UniqueFd();
}

// The defaults stand for a Unix socket and for loopback; connectTcp overwrites them for a remote
// peer.
struct AuthAddress {
    unsigned short family = FamilyLocal;
    std::string address;  // the host name for local connections, the raw address otherwise
};

// The buffer starts zeroed and its last byte is never offered to gethostname, so even a cut-off
// name ends in a NUL. Empty on failure.
std::string hostName() {
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) return {};
    return name.data();
}

// Tries the resolved addresses in order until one connects, all under the same limit. `auth`
// changes only for the address that connected, so the cookie looked up later belongs to the peer
// in use.
UniqueFd connectTcp(const std::string& host, int display, MonotonicClock::time_point limit, AuthAddress& auth) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(kX11TcpPort + display).c_str(), &hints, &found) != 0) return {};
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
            // The address is in network order, so its first byte is the leading number; the whole
            // 127 block is loopback and keeps the local defaults.
            if (static_cast<unsigned char>(bytes[0]) != 127) auth = {FamilyInternet, std::string(bytes, 4)};
        } else if (at->ai_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(at->ai_addr);
            if (!IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr))
                auth = {FamilyInternet6, std::string(reinterpret_cast<const char*>(&in6->sin6_addr), 16)};
        }
    }
    // `auth` holds its own copy of the address bytes, so the list can go now.
    freeaddrinfo(found);
    return connected;
}

// Xauthority's cookie for this display, if there is one.
struct Cookie {
    std::string name, data;
};
// Without a matching entry the cookie is empty, and the setup request then goes out with both
// lengths zero, which a server without access control may still accept.
Cookie cookieFor(const AuthAddress& where, int display) {
    const std::string address = where.family == FamilyLocal ? hostName() : where.address;
    const std::string number = std::to_string(display);
    char* types[] = {const_cast<char*>(kCookieName)};
    // The protocol counts the name without its NUL: 18 bytes.
    int lengths[] = {int(sizeof kCookieName - 1)};
    Xauth* auth = XauGetBestAuthByAddr(where.family, address.size(), address.data(), number.size(), number.data(), 1,
                                       types, lengths);
    if (!auth) return {};
    // Built from explicit lengths because the cookie is binary and may contain zero bytes.
    Cookie cookie{std::string(auth->name, auth->name_length), std::string(auth->data, auth->data_length)};
    XauDisposeAuth(auth);
    return cookie;
}

// Rounds up to a multiple of four, as the X protocol pads its strings: 18 becomes 20, while 16 and
// 0 stay as they are.
std::string pad4(std::string text) {
    text.resize((text.size() + 3) & ~std::size_t(3), '\0');
    return text;
}

// The connection setup request, in this machine's byte order.
std::string setupRequest(const Cookie& cookie) {
    // Byte order, one unused byte, four 16-bit fields, two unused bytes. The lengths sent are the
    // unpadded ones: a name of 18 and a cookie of 16 give 12 + 20 + 16 = 48 bytes.
    std::string request(12, '\0');
    const std::uint16_t one = 1;
    // The first byte in memory of a 16-bit 1 is 1 on a little-endian machine. The server answers
    // in the order announced here, which lets setupReply copy its length field unconverted.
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
    // The length is 16 bits wide, so the reply can't grow beyond 8 + 65535 * 4 bytes.
    reply.resize(8 + std::size_t(words) * 4);
    if (!readExactly(fd, reply.data() + 8, reply.size() - 8, limit)) return {};
    // A refusal carries a body too; it is read like an acceptance and then reported as empty.
    return reply[0] == kSuccess ? reply : std::string();
}

}  // namespace

xcb_connection_t* connectBefore(MonotonicClock::time_point limit, int* screen) {
    char* host = nullptr;
    int display = 0;
    *screen = 0;
    if (!xcb_parse_display(nullptr, &host, &display, screen)) return nullptr;
    const std::string hostText = host;
    std::free(host);

    AuthAddress auth;
    // For ":0" the host part is empty, so the Unix socket is used and `auth` keeps its local
    // defaults.
    UniqueFd server = hostText.empty() || hostText == "unix" ? connectLocal(display, limit)
                                                             : connectTcp(hostText, display, limit, auth);
    if (server.get() < 0) return nullptr;
    if (!writeAll(server.get(), setupRequest(cookieFor(auth, display)), limit)) return nullptr;
    if (setupReply(server.get(), limit).empty()) return nullptr;
    // The server has just accepted this handshake: xcb's own follows at once.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect reports failure through an error object rather than null, and that object must
    // be released with xcb_disconnect as well.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return connection;
}

}  // namespace platform
