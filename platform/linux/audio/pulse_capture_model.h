// SPDX-License-Identifier: MIT
#pragma once
// What the sound server's snapshot means for the audio hardware interface:
// which clients are processes capturing input, and with which pid and app id.
// Plain data in, plain data out, so the rules are testable without a server.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pulse_connection_attribution.h"

namespace platform::pulse {

using Properties = std::map<std::string, std::string>;

constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;  // PA_INVALID_INDEX

struct Client {
    std::uint32_t index = kNoIndex;
    Properties properties;
};

struct RecordingStream {  // a source output
    std::uint32_t client = kNoIndex;
    std::uint32_t source = kNoIndex;
    bool corked = false;
    std::string resampleMethod;
    Properties properties;
};

struct Source {
    std::uint32_t index = kNoIndex;
    bool monitorOfOutput = false;
    Properties properties;
};

// The properties of clients, recording streams and sources that the rules
// read: a snapshot needs to keep no others of theirs.
std::span<const char* const> clientPropertyKeys();
std::span<const char* const> streamPropertyKeys();
std::span<const char* const> sourcePropertyKeys();

struct ServerSnapshot {
    bool serverIsPipeWire = false;
    std::uint32_t ownClient = kNoIndex;  // this program's own connection
    std::vector<Client> clients;         // in the server's order
    std::vector<RecordingStream> streams;
    std::vector<Source> sources;
};

// What this machine knows of its own processes, to check what a client claims.
class LocalHost {
public:
    virtual ~LocalHost() = default;
    virtual std::int32_t ownPid() const = 0;
    // As the client library computes it: the machine id, else the host name.
    virtual std::optional<std::string> machineId() const = 0;
    virtual std::optional<std::string> hostName() const = 0;
    // File name of the process's executable as the kernel shows it now: once
    // the file was replaced, with the mark " (deleted)".
    virtual std::optional<std::string> executableName(std::int32_t pid) const = 0;
    // True when the kernel shows the process holding at least `count`
    // connections to this sound server; false where we may not look.
    virtual bool holdsServerConnections(std::int32_t pid, std::size_t count) const = 0;
    // How many connections to this sound server the kernel shows held by
    // processes of a pid namespace below ours whose pid there is
    // `namespacePid`, counted until `enough`.
    virtual std::size_t namespacedServerConnections(std::int32_t namespacePid, std::size_t enough) const = 0;
};

// One process that owns recording streams, merged over all its connections.
struct CaptureProcess {
    bool runningInput = false;
    std::optional<std::int32_t> pid;  // absent when no pid can be trusted
    std::optional<std::string> appId;
    // For an application registry: the sandbox portal's app id where the
    // server vouches for one, the pid the client stated (trusted or not), and
    // the first connection's client properties as the snapshot kept them.
    std::optional<std::string> portalAppId;
    std::optional<std::int32_t> claimedPid;
    Properties properties;
};

// One entry per process that owns at least one recording stream (one per
// client where no pid can be trusted), in the order of its first client. The
// client properties move from the snapshot into the entries. With `account`,
// also how the clients account for the server's connections, where a client
// that records has no confirmed pid (else no unaccounted client records).
std::vector<CaptureProcess> captureProcesses(ServerSnapshot snapshot, const LocalHost& host,
                                             ConnectionAccount* account = nullptr);

// The client library's rendering of a name in its properties: each byte that
// is not part of a well-formed UTF-8 character becomes "_".
std::string libraryFilteredText(std::string_view bytes);

}  // namespace platform::pulse
