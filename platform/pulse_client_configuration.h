// SPDX-License-Identifier: MIT
#pragma once
// The client library's configuration for a connection that only asks for lists.
#include <optional>
#include <string>

namespace platform::pulse {

// While it lives, connections that the library makes read this configuration
// instead of the user's: no shared memory, and nothing else. A client that
// moves no audio has no use for what the library would set up for it (a pool
// of its own, the server's pools mapped in, a ring buffer agreed on before
// the connection is ready), and that costs more than all the lists. The
// address and the cookie come from no configuration: we hand them over.
// Where the configuration cannot be made, the library reads the user's.
class ListingClientConfiguration {
public:
    ListingClientConfiguration();
    ~ListingClientConfiguration();
    ListingClientConfiguration(const ListingClientConfiguration&) = delete;
    ListingClientConfiguration& operator=(const ListingClientConfiguration&) = delete;

private:
    int file_ = -1;
    std::optional<std::string> previous_;  // the caller's own choice of file
};

}  // namespace platform::pulse
