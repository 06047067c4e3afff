// SPDX-License-Identifier: MIT
#pragma once
// This machine's own facts about its processes, read from /proc and /etc,
// and the kernel's view of who is connected to the sound server.
#include <chrono>
#include <memory>
#include <set>

#include "netlink_unix_sockets.h"
#include "procfs_open_sockets.h"
#include "procfs_process_cache.h"
#include "pulse_capture_model.h"

namespace platform {

class ProcfsLocalHost final : public pulse::LocalHost {
public:
    // `serverClients`: the client ends of the server's connections, from one
    // dump; `machineId`: libraryMachineId(), read once per run; `serverFile`:
    // the server's socket, where the kernel is asked about each connection
    // the dump lacks, since a dump can skip sockets while the table changes;
    // `deadline`: the run's, which ends a walk over every process.
    ProcfsLocalHost(std::shared_ptr<ProcfsProcessCache> cache, std::set<SocketInode> serverClients,
                    std::optional<std::string> machineId, std::optional<FileIdentity> serverFile,
                    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

    std::int32_t ownPid() const override;
    std::optional<std::string> machineId() const override;
    std::optional<std::string> hostName() const override;
    std::optional<std::string> executableName(std::int32_t pid) const override;
    bool holdsServerConnections(std::int32_t pid, std::size_t count) const override;
    std::size_t namespacedServerConnections(std::int32_t namespacePid, std::size_t enough) const override;

private:
    std::size_t serverConnections(std::int32_t pid, std::size_t enough) const;

    std::shared_ptr<ProcfsProcessCache> cache_;
    std::set<SocketInode> serverClients_;
    std::optional<std::string> machineId_, hostName_;
    std::optional<FileIdentity> serverFile_;
    std::chrono::steady_clock::time_point deadline_;
};

// How many sockets this network namespace has open (/proc/net/sockstat),
// of every family: what a dump of its local sockets walks, at most.
std::optional<std::size_t> socketsInUse();

// The machine id the client library puts into every client's properties:
// /etc/machine-id, else /var/lib/dbus/machine-id when the first does not
// open, else (no file, or an empty one) the host name.
std::optional<std::string> libraryMachineId();

}  // namespace platform
