// SPDX-License-Identifier: MIT
// What micprobe's own client of the sound server decodes, as JSON, for the
// end-to-end tests to hold against pactl's view of the same server:
//   pulse_lists SOCKET [VERSION]
// VERSION is the protocol version to offer (ours by default), to read the
// lists as an older client would be sent them. Sends the all-zero cookie:
// the server takes a client of its own user by its credentials. Exit status
// 1 when the server gave nothing.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

#include "pulse_server_snapshot.h"

int main(int argc, char** argv) {
    using namespace platform::pulse;
    if (argc < 2) {
        std::cerr << "usage: pulse_lists SOCKET [VERSION]\n";
        return 64;
    }
    const std::uint32_t version = argc > 2 ? std::uint32_t(std::strtoul(argv[2], nullptr, 10)) : protocol::kOurVersion;
    SnapshotOptions options;
    options.offeredVersion = version;
    options.allClientProperties = true;
    ServerAddress address;
    address.address = std::string("unix:") + argv[1];
    address.socketPath = argv[1];
    const auto answered = takeServerSnapshot(
        {address}, protocol::Cookie{}, std::nullopt, std::chrono::seconds(5), [](const std::string&) { return false; },
        options);
    if (!answered) return 1;
    const auto* snapshot = &answered->snapshot;
    nlohmann::json out;
    out["own_client"] = snapshot->ownClient;
    out["pipewire"] = snapshot->serverIsPipeWire;
    out["clients"] = nlohmann::json::array();
    for (const auto& client : snapshot->clients)
        out["clients"].push_back({{"index", client.index}, {"properties", client.properties}});
    out["streams"] = nlohmann::json::array();
    for (const auto& stream : snapshot->streams)
        out["streams"].push_back({{"client", stream.client},
                                  {"source", stream.source},
                                  {"corked", stream.corked},
                                  {"resample_method", stream.resampleMethod},
                                  {"properties", stream.properties}});
    out["sources"] = nlohmann::json::array();
    for (const auto& source : snapshot->sources)
        out["sources"].push_back(
            {{"index", source.index}, {"monitor", source.monitorOfOutput}, {"properties", source.properties}});
    std::cout << out.dump() << '\n';
    return 0;
}
