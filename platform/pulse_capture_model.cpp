/*
 * Turns a server snapshot into one record per client that owns a recording stream: whether it
 * captures input now, its pid and its app id. Clients are joined to streams by client index, and
 * streams to sources by source index; the helpers each settle one question and keep no state.
 * Under PipeWire, identity comes first from the properties the server vouches for. Otherwise the
 * client's own claims are used, and a claimed pid counts only after the local host confirms it.
 */
#include "pulse_capture_model.h"

#include <strings.h>

#include <algorithm>
#include <charconv>

namespace platform::pulse {
namespace {

// Property names as the sound servers spell them.
constexpr const char* kVouchedPid = "pipewire.sec.pid";
constexpr const char* kVouchedAppId = "pipewire.access.portal.app_id";
constexpr const char* kAppId = "application.id";
constexpr const char* kClaimedPid = "application.process.id";
constexpr const char* kClaimedMachineId = "application.process.machine_id";
constexpr const char* kClaimedHost = "application.process.host";
constexpr const char* kClaimedBinary = "application.process.binary";
constexpr const char* kPeaksProperty = "resample.peaks";
constexpr const char* kDeviceClass = "device.class";

std::optional<std::string> lookup(const Properties& properties, const char* key) {
    const auto found = properties.find(key);
    if (found == properties.end()) return std::nullopt;
    return found->second;
}

// The whole text must be a positive decimal number that fits 32 bits: "4242" gives 4242, while
// "42x", "0" and "-5" give nothing.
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

// Level meters (volume controls' peak-detect streams) record, but not for anyone to hear.
bool isLevelMeter(const RecordingStream& stream) {
    return strcasecmp(stream.resampleMethod.c_str(), "peaks") == 0 || isTrue(lookup(stream.properties, kPeaksProperty));
}

// An index missing from the source list is no capture source. Either sign of a monitor, the flag
// or the device class, rules a source out; one with no device class passes, since an absent value
// differs from "monitor".
bool isCaptureSource(const ServerSnapshot& snapshot, std::uint32_t index) {
    const auto source = std::find_if(snapshot.sources.begin(), snapshot.sources.end(),
                                     [&](const Source& s) { return s.index == index; });
    return source != snapshot.sources.end() && !source->monitorOfOutput &&
           lookup(source->properties, kDeviceClass) != "monitor";
}

bool isCapturing(const ServerSnapshot& snapshot, const RecordingStream& stream) {
    // The check against kNoIndex comes first, so a stream attached to nothing cannot match a
    // source entry left at that same default index.
    return !stream.corked && stream.source != kNoIndex && isCaptureSource(snapshot, stream.source) &&
           !isLevelMeter(stream);
}

// The client's properties first; its first stream's where the client lacks one.
class ClientView {
public:
    ClientView(const Client& client, const RecordingStream& firstStream) : client_(client), stream_(firstStream) {}
    // The fallback works key by key, so one view can mix the client's pid with its stream's host
    // name. A key present with an empty value still hides the stream's.
    std::optional<std::string> operator[](const char* key) const {
        auto value = lookup(client_.properties, key);
        return value ? value : lookup(stream_.properties, key);
    }

private:
    // Held by reference, so a view must not outlive the snapshot and stream it was made from.
    const Client& client_;
    const RecordingStream& stream_;
};

// PipeWire stamps every client with the pid its socket's peer credentials
// show. For clients of its pulse protocol server that is the server's own
// pid, which we learn from our own connection's entry.
std::optional<std::int32_t> serverPid(const ServerSnapshot& snapshot, const LocalHost& host) {
    for (const Client& client : snapshot.clients) {
        if (client.index != snapshot.ownClient) continue;
        const auto pid = parsePid(lookup(client.properties, kVouchedPid));
        // Our own pid here means the stamp already names the real client, so there is no server
        // pid to discount.
        if (pid && *pid != host.ownPid()) return pid;
    }
    return std::nullopt;
}

bool runsOnThisMachine(const ClientView& client, const LocalHost& host) {
    // A stated machine id decides alone, even when it differs and the host name would match. An id
    // the host cannot supply compares as unequal.
    if (const auto machineId = client[kClaimedMachineId]) return *machineId == host.machineId();
    if (const auto hostName = client[kClaimedHost]) return *hostName == host.hostName();
    return false;
}

// A pid the client states about itself is kept only where this machine confirms it.
std::optional<std::int32_t> confirmedClaimedPid(const ClientView& client, const LocalHost& host) {
    const auto pid = parsePid(client[kClaimedPid]);
    if (!pid || !runsOnThisMachine(client, host) || !host.isLiveProcess(*pid)) return std::nullopt;
    // A live pid may belong to another program, so a stated binary must match the executable's
    // name; an unreadable name fails too. A client that states no binary passes.
    if (const auto binary = client[kClaimedBinary]; binary && host.executableName(*pid) != *binary) return std::nullopt;
    return pid;
}

std::optional<std::int32_t> clientPid(const ServerSnapshot& snapshot, const ClientView& client,
                                      const std::optional<std::int32_t>& pulseServerPid, const LocalHost& host) {
    if (snapshot.serverIsPipeWire) {
        const auto vouched = parsePid(client[kVouchedPid]);
        // With the server at pid 900, a client stamped 900 falls through to its claimed pid, while
        // one stamped 1500 is taken at once. When the server's pid is unknown, any valid stamp is
        // taken.
        if (vouched && vouched != pulseServerPid) return vouched;
    }
    return confirmedClaimedPid(client, host);
}

std::optional<std::string> clientAppId(const ServerSnapshot& snapshot, const ClientView& client) {
    if (snapshot.serverIsPipeWire)
        if (auto vouched = client[kVouchedAppId]) return vouched;
    return client[kAppId];
}

}  // namespace

std::vector<CaptureProcess> captureProcesses(const ServerSnapshot& snapshot, const LocalHost& host) {
    const auto pulseServerPid = serverPid(snapshot, host);
    std::vector<CaptureProcess> processes;
    for (const Client& client : snapshot.clients) {
        const RecordingStream* firstStream = nullptr;
        bool running = false;
        for (const RecordingStream& stream : snapshot.streams) {
            if (stream.client != client.index) continue;
            if (!firstStream) firstStream = &stream;
            // One capturing stream is enough, whatever the client's other streams do.
            running = running || isCapturing(snapshot, stream);
        }
        // A client whose streams are all corked or meters is still listed, as not running; only
        // one without streams is left out.
        if (!firstStream) continue;
        const ClientView view(client, *firstStream);
        processes.push_back({running, clientPid(snapshot, view, pulseServerPid, host), clientAppId(snapshot, view)});
    }
    return processes;
}

}  // namespace platform::pulse
