// SPDX-License-Identifier: MIT
// micprobe's platform on a Linux desktop: the sound server's recording
// clients, asked in its own protocol, checked against the kernel's view of processes
// and sockets, executable paths from /proc, and the applications that the
// desktop's records name.
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>

#include "audio_platform.h"
#include "netlink_unix_sockets.h"
#include "posix_regular_file.h"
#include "process_object_table.h"
#include "procfs_local_host.h"
#include "procfs_open_sockets.h"
#include "procfs_process_cache.h"
#include "procfs_process_path.h"
#include "procfs_process_records.h"
#include "pulse_client_files.h"
#include "pulse_sandbox_claims.h"
#include "pulse_server_address.h"
#include "pulse_server_snapshot.h"
#include "xdg_running_applications.h"

namespace platform {
namespace {

namespace protocol = pulse::protocol;

// Connecting and every query together; a hung server costs no more than this.
constexpr auto kServerBudget = std::chrono::seconds(1);

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::string> homeDirectory() {
    if (auto home = variable("HOME")) return home;
    // As the library does without HOME.
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? std::optional<std::string>(user->pw_dir) : std::nullopt;
}

pulse::ClientEnvironment clientEnvironment() {
    return {variable("PULSE_SERVER"),       variable("PULSE_RUNTIME_PATH"), variable("XDG_RUNTIME_DIR"),
            variable("PULSE_COOKIE"),       variable("XDG_CONFIG_HOME"),    homeDirectory(),
            variable("PULSE_CLIENTCONFIG"), variable("PULSE_CONFIG_PATH")};
}

// The cookie's 256 bytes, read without a lock (nobody's lock holds us) from
// a regular file of exactly that size; else all zeros, which a server takes
// from a client of its own user, whose credentials it checks instead.
protocol::Cookie readCookie(const std::optional<std::string>& path) {
    protocol::Cookie cookie{};
    if (!path) return cookie;
    const auto bytes = readRegularFile(AT_FDCWD, path->c_str(), cookie.size() + 1);
    if (bytes && bytes->size() == cookie.size()) std::copy(bytes->begin(), bytes->end(), cookie.begin());
    return cookie;
}

// The client ends of the server's connections, as the kernel shows them, and
// whether anyone listens there at all: one dump each, taken when needed.
class ServerSockets {
public:
    explicit ServerSockets(const std::optional<std::string>& path) : file_(path ? fileIdentity(*path) : std::nullopt) {}
    bool listening() const {
        if (!file_) return false;
        const auto listeners = dumpUnixSockets(SocketStates::listening, file_);
        return listeners && !listenersOf(*listeners, *file_).empty();
    }
    std::set<SocketInode> clients() const {
        if (!file_) return {};
        const auto sockets = dumpUnixSockets(SocketStates::connected, file_);
        return sockets ? clientSocketsOf(*sockets, *file_) : std::set<SocketInode>{};
    }
    const std::optional<FileIdentity>& file() const { return file_; }

private:
    std::optional<FileIdentity> file_;
};

// What one look at the server needs, and the run's deadline that bounds it all.
struct ServerLook {
    std::string socketPath;
    protocol::Cookie cookie;
    std::optional<std::string> machineId;
    std::chrono::steady_clock::time_point deadline;
    std::function<bool()> mayRetry;
    std::optional<pulse::ServerSnapshot> take(const pulse::SnapshotOptions& options = {}) const {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return std::nullopt;
        pulse::ServerAddress answered;
        answered.address = "unix:" + socketPath;
        answered.socketPath = socketPath;
        auto again = pulse::takeServerSnapshot(
            {answered}, cookie, machineId, left, [this](const std::string&) { return mayRetry(); }, options);
        if (!again) return std::nullopt;
        return std::move(again->snapshot);
    }
};

// Whether the process still holds one of the connections the walk found it holding.
bool stillHolds(std::int32_t pid, const pulse::ConnectionHolders& holders) {
    std::set<SocketInode> held;
    for (const auto& [connection, pids] : holders)
        if (pids.count(pid)) held.insert(connection);
    return openSocketsAmong(pid, held, 1) == 1;
}

// A client that records under a pid the kernel does not confirm is still
// someone's: the processes holding the connections that no confirmed claim
// accounts for are reported, named by their own records, never by the
// clients' claims. The socket table is read and walked first, and the
// clients listed again after the walk: a client that was still connecting
// when the first list was taken (one that had not named itself yet, which
// PulseAudio lists without a name and pipewire-pulse not at all), another
// micprobe among them, has named itself by then and is accounted for; one
// that left meanwhile holds none of its connections any more. False when
// the run's deadline passed first.
bool addConnectionHolders(std::vector<pulse::CaptureProcess>& processes, const ServerLook& look,
                          const ServerSockets& sockets, const std::shared_ptr<ProcfsProcessCache>& cache) {
    const auto connections = sockets.clients();
    auto holders = holdersOfSockets(connections, look.deadline);
    if (!holders) return false;
    std::erase_if(*holders, [](const auto& held) { return held.second.count(std::int32_t(getpid())) > 0; });
    const ProcfsLocalHost host(cache, connections, look.machineId, sockets.file(), look.deadline);
    pulse::ConnectionAccount account;
    // A client still connecting then, which has not named itself, is asked
    // about again a few times: a process starved of the processor between
    // its connect and its first message (another micprobe, on a busy
    // machine) gets its turn while we wait on the server.
    constexpr int kLooks = 4;
    for (int asked = 0; asked < kLooks && (asked == 0 || account.stillConnecting > 0); ++asked) {
        auto again = look.take();
        if (!again) return false;
        account = {};
        pulse::captureProcesses(std::move(*again), host, &account);
    }
    for (const std::int32_t pid : pulse::holdersOfUnaccountedClients(*holders, account)) {
        if (!stillHolds(pid, *holders)) continue;
        const auto known = std::find_if(processes.begin(), processes.end(),
                                        [pid](const pulse::CaptureProcess& process) { return process.pid == pid; });
        if (known != processes.end()) {
            known->runningInput = true;
        } else {
            pulse::CaptureProcess& holder = processes.emplace_back();
            holder.runningInput = true;
            holder.pid = pid;
        }
    }
    return true;
}

// Whether descriptors are to spare beyond the few that a run needs one at a
// time. The registry read early holds its folders open while the recorders
// are confirmed, and asking the kernel about a socket opens one while a
// process's descriptors are being read: under a limit that tight, the
// registry is read when a lookup asks, and one dump answers for every socket.
bool descriptorsToSpare() {
    constexpr rlim_t kDescriptorsToSpare = 64;
    static const bool room = [] {
        rlimit files{};
        return getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur >= kDescriptorsToSpare;
    }();
    return room;
}

// Whether one dump of the kernel's socket table confirms the recorders'
// connections for less than asking it about each connection that their
// descriptors show (the socket, then its peer). Both are exact, and both walk
// the table: measured, a dump costs what about 225 of its entries do plus one
// per socket of the table, asking about one connection what about 100 do plus
// one per 36 sockets.
bool dumpIsCheaper(const pulse::ServerSnapshot& snapshot) {
    constexpr std::size_t kDumpCost = 225, kLookupCost = 100, kSocketsPerLookupEntry = 36;
    std::set<std::uint32_t> recording;
    for (const auto& stream : snapshot.streams) recording.insert(stream.client);
    const auto sockets = socketsInUse();
    return !sockets || !descriptorsToSpare() ||
           kDumpCost + *sockets < recording.size() * (kLookupCost + *sockets / kSocketsPerLookupEntry);
}

std::vector<pulse::CaptureProcess> captureProcesses(const std::shared_ptr<ProcfsProcessCache>& processes,
                                                    const std::function<bool()>& whileWaiting) {
    const auto deadline = std::chrono::steady_clock::now() + kServerBudget;
    const auto machineId = libraryMachineId();
    const auto environment = clientEnvironment();
    const auto config = pulse::readClientConfig(pulse::clientConfigPlaces(environment), pulse::readConfigFile,
                                                pulse::configFolderFiles);
    const auto cookie = readCookie(pulse::cookieFile(environment, config, pulse::SystemFileProbe()));
    pulse::SnapshotOptions options;
    options.whileWaiting = whileWaiting;
    auto answered = pulse::takeServerSnapshot(
        pulse::serverAddresses(environment, config, machineId.value_or("")), cookie, machineId,
        deadline - std::chrono::steady_clock::now(),
        [](const std::string& path) { return ServerSockets(path).listening(); }, options);
    if (!answered) return {};
    const ServerSockets sockets(answered->socketPath);
    const ServerLook look{answered->socketPath, cookie, machineId, deadline, [&] { return sockets.listening(); }};
    auto snapshot = std::optional(std::move(answered->snapshot));
    // Without the dump, the host asks the kernel about each socket it meets.
    std::optional<std::set<SocketInode>> connections;
    if (dumpIsCheaper(*snapshot)) connections = sockets.clients();
    const ProcfsLocalHost host(processes, connections.value_or(std::set<SocketInode>{}), machineId, sockets.file(),
                               deadline);
    const pulse::SandboxHost sandboxes{
        [](const std::string& appId, std::int32_t namespacePid) {
            return flatpakProcessesWithNamespacePid("", appId, namespacePid);
        },
        [&host](std::int32_t pid, std::size_t count) { return host.holdsServerConnections(pid, count); }};
    pulse::ConnectionAccount account;
    auto found = pulse::withSandboxedClaims(pulse::captureProcesses(std::move(*snapshot), host, &account), sandboxes);
    // Past the deadline the run ends as any unfinished run does, with
    // nothing: a walk it cut short may have missed what settles a claim.
    if (account.unaccountedCapturing > 0 && !addConnectionHolders(found, look, sockets, processes)) return {};
    if (std::chrono::steady_clock::now() >= deadline) return {};
    return found;
}

}  // namespace

AudioPlatform openAudioPlatform() {
    auto processes = std::make_shared<ProcfsProcessCache>();
    // The registry's lookups that follow read the app ids the server reported
    // in the same records as the process objects.
    auto records = std::make_shared<CaptureRecords>();
    auto applications = std::make_unique<XdgRunningApplications>(
        xdg::xdgLayout("", std::getenv), [records](std::int32_t pid) { return records->serverAppId(pid); },
        // The same reading of /proc/PID/exe as the scan's and the path's.
        [processes](std::int32_t pid) { return processes->executablePath(pid); });
    // The registry is read while the server prepares its lists, ready for
    // the recorders that only their program can name. Both live as long as
    // the platform.
    auto take = [processes, registry = applications.get()] {
        return captureProcesses(processes, [registry] { return descriptorsToSpare() && registry->prepareLookups(); });
    };
    return {
        // The server lists recording processes, as Core Audio does from 14.2 on.
        std::make_unique<EquivalentVersionGate>(kProcessObjectsSince),
        std::make_unique<ProcessObjectTable>(records, take),
        std::make_unique<ProcfsProcessPath>(processes),
        std::move(applications),
    };
}

}  // namespace platform
