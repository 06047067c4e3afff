// SPDX-License-Identifier: MIT
#include "pulse_capture_model.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace platform::pulse {
namespace {

// Property names as the sound servers spell them.
constexpr const char* kVouchedPid = "pipewire.sec.pid";
constexpr const char* kVouchedAppId = "pipewire.access.portal.app_id";
constexpr const char* kPulseServerType = "pulse.server.type";
constexpr const char* kAppId = "application.id";
constexpr const char* kClaimedPid = "application.process.id";
constexpr const char* kClaimedMachineId = "application.process.machine_id";
constexpr const char* kClaimedHost = "application.process.host";
constexpr const char* kClaimedBinary = "application.process.binary";
constexpr const char* kPeaksProperty = "resample.peaks";
constexpr const char* kDeviceClass = "device.class";

// A client's statements can stand on its first stream (ClientView).
constexpr std::array kStreamPropertyKeys{kClaimedPid,  kClaimedBinary, kClaimedMachineId,
                                         kClaimedHost, kAppId,         kPeaksProperty};
constexpr std::array kSourcePropertyKeys{kDeviceClass};
// What a client states and what the server vouches for on its entry.
constexpr std::array kClientPropertyKeys{kVouchedPid, kVouchedAppId,  kPulseServerType,  kAppId,
                                         kClaimedPid, kClaimedBinary, kClaimedMachineId, kClaimedHost};

std::optional<std::string> lookup(const Properties& properties, const char* key) {
    const auto found = properties.find(key);
    if (found == properties.end()) return std::nullopt;
    return found->second;
}

std::optional<std::int32_t> parsePid(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    std::int32_t pid = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), pid);
    if (error != std::errc() || end != text->data() + text->size() || pid <= 0) return std::nullopt;
    return pid;
}

bool isTrue(const std::optional<std::string>& text) {
    return text && (*text == "true" || *text == "1");
}

// Level meters (volume controls' peak-detect streams) record, but not for
// anyone to hear. The server's own resampler name says so on either server.
// The property is the client's to set: only pipewire-pulse acts on it (its
// stream then carries peaks), while PulseAudio ignores it and sends samples.
bool isLevelMeter(const ServerSnapshot& snapshot, const RecordingStream& stream) {
    return strcasecmp(stream.resampleMethod.c_str(), "peaks") == 0 ||
           (snapshot.serverIsPipeWire && isTrue(lookup(stream.properties, kPeaksProperty)));
}

bool isCaptureSource(const ServerSnapshot& snapshot, std::uint32_t index) {
    const auto source = std::find_if(snapshot.sources.begin(), snapshot.sources.end(),
                                     [&](const Source& s) { return s.index == index; });
    return source != snapshot.sources.end() && !source->monitorOfOutput &&
           lookup(source->properties, kDeviceClass) != "monitor";
}

bool isCapturing(const ServerSnapshot& snapshot, const RecordingStream& stream) {
    return !stream.corked && stream.source != kNoIndex && isCaptureSource(snapshot, stream.source) &&
           !isLevelMeter(snapshot, stream);
}

// A client's own statements: its entry's properties first, its first
// stream's where the entry lacks one. Both are set by the client.
class ClientView {
public:
    ClientView(const Client& client, const RecordingStream* firstStream) : client_(client), stream_(firstStream) {}
    std::optional<std::string> operator[](const char* key) const {
        auto value = lookup(client_.properties, key);
        return value || !stream_ ? value : lookup(stream_->properties, key);
    }
    // What the server itself put on the client's entry.
    std::optional<std::string> vouched(const char* key) const { return lookup(client_.properties, key); }

private:
    const Client& client_;
    const RecordingStream* stream_;
};

// PipeWire stamps every client with the pid its socket's peer credentials
// show. For clients of its pulse protocol server that is the server's own
// pid, which we learn from our own connection's entry.
std::optional<std::int32_t> serverPid(const ServerSnapshot& snapshot, const LocalHost& host) {
    for (const Client& client : snapshot.clients) {
        if (client.index != snapshot.ownClient) continue;
        const auto pid = parsePid(lookup(client.properties, kVouchedPid));
        if (pid && *pid != host.ownPid()) return pid;
    }
    return std::nullopt;
}

std::optional<std::int32_t> vouchedPid(const ServerSnapshot& snapshot, const ClientView& client,
                                       const std::optional<std::int32_t>& pulseServerPid) {
    if (!snapshot.serverIsPipeWire) return std::nullopt;
    const auto pid = parsePid(client.vouched(kVouchedPid));
    return pid != pulseServerPid ? pid : std::nullopt;
}

// pipewire-pulse lists PipeWire's own clients beside its pulse protocol
// clients; it stamps each of the latter with its own pid and the kind of
// socket the client came through.
bool isPulseProtocolClient(const ServerSnapshot& snapshot, const ClientView& client,
                           const std::optional<std::int32_t>& pulseServerPid) {
    if (!snapshot.serverIsPipeWire) return true;
    return pulseServerPid && parsePid(client.vouched(kVouchedPid)) == pulseServerPid &&
           client.vouched(kPulseServerType) == "unix";
}

// The library writes the machine id, or the host name where there is none.
bool runsOnThisMachine(const ClientView& client, const LocalHost& host) {
    if (const auto machineId = client[kClaimedMachineId]) return machineId == host.machineId();
    if (const auto hostName = client[kClaimedHost]) return hostName == host.hostName();
    return false;
}

// The library writes the name the kernel showed when the client connected:
// with the mark of a replaced file when it was replaced by then, without it
// when it was replaced later.
bool namesExecutable(const std::string& binary, std::string_view kernelName) {
    if (libraryFilteredText(kernelName) == binary) return true;
    constexpr std::string_view kReplaced = " (deleted)";
    return kernelName.ends_with(kReplaced) &&
           libraryFilteredText(kernelName.substr(0, kernelName.size() - kReplaced.size())) == binary;
}

// A pid the client states about itself, on this machine, running the binary it names.
std::optional<std::int32_t> plausibleClaim(const ClientView& client, const LocalHost& host) {
    const auto pid = parsePid(client[kClaimedPid]);
    const auto binary = client[kClaimedBinary];
    if (!pid || !binary || !runsOnThisMachine(client, host)) return std::nullopt;
    const auto name = host.executableName(*pid);
    if (!name || !namesExecutable(*binary, *name)) return std::nullopt;
    return pid;
}

// The sandbox's app id, where the server vouches for one.
std::optional<std::string> portalAppId(const ServerSnapshot& snapshot, const ClientView& client) {
    return snapshot.serverIsPipeWire ? client.vouched(kVouchedAppId) : std::nullopt;
}

// What `claims` clients naming `pid` are worth. A process in a pid namespace
// below ours states its pid there, which may be a host process's too: such
// processes' connections explain claims beyond the host process's own, but
// not which of the clients is which.
enum class Trust { none, whole, shared };
Trust claimTrust(const LocalHost& host, std::int32_t pid, std::size_t claims) {
    if (host.holdsServerConnections(pid, claims)) return Trust::whole;
    if (claims < 2 || !host.holdsServerConnections(pid, 1)) return Trust::none;
    return host.namespacedServerConnections(pid, claims - 1) >= claims - 1 ? Trust::shared : Trust::none;
}

std::optional<std::string> clientAppId(const ServerSnapshot& snapshot, const ClientView& client) {
    if (auto vouched = portalAppId(snapshot, client)) return vouched;
    return client[kAppId];
}

// Each client's first stream, and whether any of its streams captures: one
// pass over the streams for all the clients.
struct ClientStreams {
    const RecordingStream* first = nullptr;
    bool running = false;
};
std::map<std::uint32_t, ClientStreams> streamsByClient(const ServerSnapshot& snapshot) {
    std::map<std::uint32_t, ClientStreams> byClient;
    for (const RecordingStream& stream : snapshot.streams) {
        ClientStreams& streams = byClient[stream.client];
        if (!streams.first) streams.first = &stream;
        streams.running = streams.running || isCapturing(snapshot, stream);
    }
    return byClient;
}

// A client as the rules see it: its streams, the kind of connection it came
// through, and the pid the server vouches for or the client states plausibly.
struct ClassifiedClient {
    Client* client;
    const RecordingStream* firstStream = nullptr;
    bool running = false;
    bool pulseClient = false;
    std::optional<std::int32_t> vouched, claimed;
};

struct ClassifiedClients {
    std::vector<ClassifiedClient> clients;  // in the server's order
    // Every client's statement counts, recording or not: a pid named by more
    // clients than it holds connections cannot be told from its impostors.
    std::map<std::int32_t, std::size_t> claims;
    std::map<std::int32_t, bool> allClaimsRun;
};

ClassifiedClients classifyClients(ServerSnapshot& snapshot, const LocalHost& host,
                                  const std::optional<std::int32_t>& pulseServerPid) {
    ClassifiedClients classified;
    const auto streams = streamsByClient(snapshot);
    for (Client& client : snapshot.clients) {
        ClassifiedClient entry{&client, nullptr, false, false, std::nullopt, std::nullopt};
        if (const auto found = streams.find(client.index); found != streams.end()) {
            entry.firstStream = found->second.first;
            entry.running = found->second.running;
        }
        const ClientView view(client, entry.firstStream);
        entry.pulseClient = isPulseProtocolClient(snapshot, view, pulseServerPid);
        entry.vouched = vouchedPid(snapshot, view, pulseServerPid);
        // A sandboxed client states its pid inside the sandbox, which says
        // nothing of the host process with that pid.
        if (!entry.vouched && !portalAppId(snapshot, view)) entry.claimed = plausibleClaim(view, host);
        if (entry.claimed) {
            ++classified.claims[*entry.claimed];
            classified.allClaimsRun.try_emplace(*entry.claimed, true).first->second &= entry.running;
        }
        classified.clients.push_back(entry);
    }
    return classified;
}

// What the kernel shows of each claimed pid, asked once per pid.
class ClaimTrusts {
public:
    ClaimTrusts(const LocalHost& host, const ClassifiedClients& classified) : host_(host), classified_(classified) {}
    Trust operator()(std::int32_t pid) {
        auto found = trust_.find(pid);
        if (found == trust_.end())
            found = trust_.emplace(pid, claimTrust(host_, pid, classified_.claims.at(pid))).first;
        return found->second;
    }

private:
    const LocalHost& host_;
    const ClassifiedClients& classified_;
    std::map<std::int32_t, Trust> trust_;
};

// One entry per process that records, merged over its clients; one per
// client where no pid can be trusted. Says whether such a client records.
std::vector<CaptureProcess> mergeByPid(const ServerSnapshot& snapshot, const ClassifiedClients& classified,
                                       ClaimTrusts& trustIn, bool& unaccountedRecords) {
    std::vector<CaptureProcess> processes;
    std::map<std::int32_t, std::size_t> slotOfPid;
    for (const ClassifiedClient& entry : classified.clients) {
        if (!entry.firstStream) continue;
        const ClientView view(*entry.client, entry.firstStream);
        auto pid = entry.vouched;
        bool running = entry.running;
        if (!pid && entry.claimed) {
            const Trust claim = trustIn(*entry.claimed);
            if (claim != Trust::none) pid = entry.claimed;
            // Which of the clients are the host process's is not known: it
            // records only if they all do.
            if (claim == Trust::shared) running = classified.allClaimsRun.at(*entry.claimed);
        }

        const auto appId = clientAppId(snapshot, view);
        if (pid) {
            // One process, one object, as Core Audio has it.
            if (const auto slot = slotOfPid.find(*pid); slot != slotOfPid.end()) {
                CaptureProcess& process = processes[slot->second];
                process.runningInput = process.runningInput || running;
                if (!process.appId) process.appId = appId;
                continue;
            }
            slotOfPid.emplace(*pid, processes.size());
        }
        if (!pid && running) unaccountedRecords = true;
        const auto claimedPid = parsePid(view[kClaimedPid]);
        // Each client makes one entry at most, and its properties are read no more.
        processes.push_back(
            {running, pid, appId, portalAppId(snapshot, view), claimedPid, std::move(entry.client->properties)});
    }
    return processes;
}

// A client that PulseAudio accepted before ours and that has neither stated
// anything of itself nor opened a stream: one still connecting, which names
// itself in its next message. (pipewire-pulse lists a client only once it
// has named itself, and its indices are reused, so they tell no order.)
bool isStillConnecting(const ServerSnapshot& snapshot, const ClassifiedClient& entry) {
    if (snapshot.serverIsPipeWire || entry.firstStream || entry.client->index >= snapshot.ownClient) return false;
    // None of the statements a client makes of itself.
    return std::none_of(kStreamPropertyKeys.begin(), kStreamPropertyKeys.end(),
                        [&](const char* key) { return entry.client->properties.count(key) > 0; });
}

// How the pulse protocol clients account for the server's connections. Idle
// clients count too: each holds a connection of its own.
ConnectionAccount accountConnections(const ServerSnapshot& snapshot, const ClassifiedClients& classified,
                                     ClaimTrusts& trustIn) {
    ConnectionAccount account;
    for (const ClassifiedClient& entry : classified.clients) {
        if (entry.client->index == snapshot.ownClient || !entry.pulseClient) continue;
        if (entry.claimed && trustIn(*entry.claimed) != Trust::none) {
            account.confirmedClaims[*entry.claimed] = classified.claims.at(*entry.claimed);
        } else {
            if (entry.running) ++account.unaccountedCapturing;
            if (isStillConnecting(snapshot, entry)) ++account.stillConnecting;
        }
    }
    return account;
}

bool isContinuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

bool isCharacter(std::uint32_t code) {
    return code < 0x110000 && (code & 0xFFFFF800) != 0xD800 && !(code >= 0xFDD0 && code <= 0xFDEF) &&
           (code & 0xFFFE) != 0xFFFE;
}

}  // namespace

std::span<const char* const> clientPropertyKeys() {
    return kClientPropertyKeys;
}

std::span<const char* const> streamPropertyKeys() {
    return kStreamPropertyKeys;
}

std::span<const char* const> sourcePropertyKeys() {
    return kSourcePropertyKeys;
}

std::string libraryFilteredText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::uint8_t lead = std::uint8_t(bytes[at]);
        if (lead < 0x80) {
            text += char(lead);
            ++at;
            continue;
        }
        // The library's own decoder, quirks included: it keeps only four bits
        // of a two-byte lead, and refuses noncharacters.
        std::size_t size = 0;
        std::uint32_t code = 0, least = 0;
        if ((lead & 0xE0) == 0xC0) {
            size = 2, code = lead & 0x1E, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            size = 3, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            size = 4, code = lead & 0x07, least = 0x10000;
        }
        bool wellFormed = size > 0 && at + size <= bytes.size();
        for (std::size_t i = 1; wellFormed && i < size; ++i) {
            const std::uint8_t next = std::uint8_t(bytes[at + i]);
            wellFormed = isContinuation(next);
            code = (code << 6) | (next & 0x3F);
        }
        if (wellFormed && code >= least && isCharacter(code)) {
            text.append(bytes.substr(at, size));
            at += size;
        } else {
            text += '_';
            ++at;
        }
    }
    return text;
}

std::vector<CaptureProcess> captureProcesses(ServerSnapshot snapshot, const LocalHost& host,
                                             ConnectionAccount* account) {
    const auto classified = classifyClients(snapshot, host, serverPid(snapshot, host));
    ClaimTrusts trustIn(host, classified);
    bool unaccountedRecords = false;
    auto processes = mergeByPid(snapshot, classified, trustIn, unaccountedRecords);
    if (account && unaccountedRecords) *account = accountConnections(snapshot, classified, trustIn);
    return processes;
}

}  // namespace platform::pulse
