#pragma once
// What the sound server's snapshot means for the audio hardware interface:
// which clients are processes capturing input, and with which pid and app id.
// Plain data in, plain data out, so the rules are testable without a server.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
    virtual std::optional<std::string> machineId() const = 0;
    virtual std::optional<std::string> hostName() const = 0;
    virtual bool isLiveProcess(std::int32_t pid) const = 0;
    // File name of the process's executable, without a " (deleted)" mark.
    virtual std::optional<std::string> executableName(std::int32_t pid) const = 0;
};

struct CaptureProcess {
    bool runningInput = false;
    std::optional<std::int32_t> pid;  // absent when no pid can be trusted
    std::optional<std::string> appId;
};

// One entry per client that owns at least one recording stream, in client order.
std::vector<CaptureProcess> captureProcesses(const ServerSnapshot& snapshot, const LocalHost& host);

}  // namespace platform::pulse
