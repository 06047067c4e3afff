// SPDX-License-Identifier: MIT
#include "pulse_capture_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

namespace {

using namespace platform::pulse;

class FakeLocalHost final : public LocalHost {
public:
    std::int32_t self = 5000;
    std::optional<std::string> machine = "machine-a";
    std::map<std::int32_t, std::string> processes{
        {5000, "micprobe"}, {700, "parecord"}, {701, "arecord"}, {702, "sleep"}};
    // Connections to the server that the kernel shows; a sleep holds none.
    std::map<std::int32_t, std::size_t> connections{{5000, 1}, {700, 1}, {701, 1}};

    std::int32_t ownPid() const override { return self; }
    std::optional<std::string> machineId() const override { return machine; }
    std::optional<std::string> hostName() const override { return "host-a"; }
    std::optional<std::string> executableName(std::int32_t pid) const override {
        const auto found = processes.find(pid);
        if (found == processes.end()) return std::nullopt;
        return found->second;
    }
    bool holdsServerConnections(std::int32_t pid, std::size_t count) const override {
        const auto found = connections.find(pid);
        return found != connections.end() && found->second >= count;
    }
    // Connections held by processes of nested pid namespaces, by their pid there.
    std::map<std::int32_t, std::size_t> namespaced;
    std::size_t namespacedServerConnections(std::int32_t namespacePid, std::size_t enough) const override {
        const auto found = namespaced.find(namespacePid);
        return found == namespaced.end() ? 0 : std::min(found->second, enough);
    }
};

constexpr std::uint32_t kMic = 1, kMonitor = 2;

Properties localClaim(std::int32_t pid, const char* binary) {
    return {{"application.process.id", std::to_string(pid)},
            {"application.process.machine_id", "machine-a"},
            {"application.process.host", "host-a"},
            {"application.process.binary", binary}};
}

ServerSnapshot pulseServer() {
    ServerSnapshot snapshot;
    snapshot.sources = {{kMic, false, {{"device.class", "abstract"}}}, {kMonitor, true, {{"device.class", "monitor"}}}};
    return snapshot;
}

RecordingStream streamOf(std::uint32_t client, std::uint32_t source = kMic) {
    return {client, source, false, "", {}};
}

TEST(PulseCaptureModelTest, RunningInputNeedsALiveStreamOfACaptureSource) {
    struct Case {
        const char* name;
        RecordingStream stream;
        bool running;
        bool pipeWire = false;
    };
    RecordingStream corked = streamOf(10), meter = streamOf(10), meterByProperty = streamOf(10);
    corked.corked = true;
    meter.resampleMethod = "peaks";
    meterByProperty.properties["resample.peaks"] = "true";
    const Case cases[] = {
        {"recording the microphone", streamOf(10), true},
        {"corked", corked, false},
        {"monitor of an output", streamOf(10, kMonitor), false},
        {"not connected", streamOf(10, kNoIndex), false},
        {"unknown source", streamOf(10, 99), false},
        {"level meter", meter, false},
        {"level meter by the server's resampler on PipeWire", meter, false, true},
        // Only pipewire-pulse makes the property's stream carry peaks.
        {"the property on PulseAudio, which sends samples", meterByProperty, true},
        {"level meter by property on PipeWire", meterByProperty, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerSnapshot snapshot = pulseServer();
        snapshot.serverIsPipeWire = c.pipeWire;
        snapshot.clients = {{10, localClaim(700, "parecord")}};
        snapshot.streams = {c.stream};
        const auto processes = captureProcesses(snapshot, FakeLocalHost());
        ASSERT_EQ(processes.size(), 1u);
        EXPECT_EQ(processes[0].runningInput, c.running);
        EXPECT_EQ(processes[0].pid, 700);
    }
}

TEST(PulseCaptureModelTest, OneObjectPerRecordingClientInServerOrder) {
    ServerSnapshot snapshot = pulseServer();
    snapshot.clients = {{12, localClaim(701, "arecord")}, {10, localClaim(700, "parecord")}, {11, {}}};
    RecordingStream paused = streamOf(10);
    paused.corked = true;
    snapshot.streams = {streamOf(10, kMonitor), paused, streamOf(kNoIndex), streamOf(12), streamOf(10)};
    const auto processes = captureProcesses(snapshot, FakeLocalHost());
    ASSERT_EQ(processes.size(), 2u);  // client 11 records nothing; a stream without a client is nobody's
    EXPECT_EQ(processes[0].pid, 701);
    EXPECT_TRUE(processes[0].runningInput);
    EXPECT_EQ(processes[1].pid, 700);
    EXPECT_TRUE(processes[1].runningInput);  // one live stream among several is enough
}

TEST(PulseCaptureModelTest, ClaimedPidIsKeptOnlyWhenThisMachineConfirmsIt) {
    struct Case {
        const char* name;
        Properties properties;
        std::optional<std::int32_t> pid;
    };
    auto with = [](Properties p, const char* key, std::optional<std::string> value) {
        if (value)
            p[key] = *value;
        else
            p.erase(key);
        return p;
    };
    const Properties good = localClaim(700, "parecord");
    const Case cases[] = {
        {"confirmed", good, 700},
        {"other machine", with(good, "application.process.machine_id", "machine-b"), std::nullopt},
        {"host checked when no machine id", with(good, "application.process.machine_id", std::nullopt), 700},
        {"other host",
         with(with(good, "application.process.machine_id", std::nullopt), "application.process.host", "host-b"),
         std::nullopt},
        {"no machine facts",
         with(with(good, "application.process.machine_id", std::nullopt), "application.process.host", std::nullopt),
         std::nullopt},
        {"dead process", with(good, "application.process.id", "4242"), std::nullopt},
        {"other binary", with(good, "application.process.binary", "firefox"), std::nullopt},
        {"binary not named", with(good, "application.process.binary", std::nullopt), std::nullopt},
        {"live process without a connection", localClaim(702, "sleep"), std::nullopt},
        {"not a number", with(good, "application.process.id", "700x"), std::nullopt},
        {"zero", with(good, "application.process.id", "0"), std::nullopt},
        {"negative", with(good, "application.process.id", "-700"), std::nullopt},
        {"no pid", with(good, "application.process.id", std::nullopt), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerSnapshot snapshot = pulseServer();
        snapshot.clients = {{10, c.properties}};
        snapshot.streams = {streamOf(10)};
        EXPECT_EQ(captureProcesses(snapshot, FakeLocalHost())[0].pid, c.pid);
    }
}

TEST(PulseCaptureModelTest, NoMoreClaimsOnAPidThanItHoldsConnections) {
    struct Case {
        const char* name;
        std::vector<Client> clients;  // each records, but the own connection (index 1)
        std::size_t parecordConnections;
        std::vector<std::optional<std::int32_t>> pids;  // expected, one per process object
        std::size_t namespacedConnections = 0;          // of processes whose pid in their namespace is 700
    };
    const Client own{1, localClaim(5000, "micprobe")};
    const Case cases[] = {
        {"one claim, one connection", {own, {10, localClaim(700, "parecord")}}, 1, {700}},
        {"a second client claims the same pid",
         {own, {10, localClaim(700, "parecord")}, {11, localClaim(700, "parecord")}},
         1,
         {std::nullopt, std::nullopt}},
        {"one process with two connections is one object",
         {own, {10, localClaim(700, "parecord")}, {11, localClaim(700, "parecord")}},
         2,
         {700}},
        {"a claim that fails on its own does not count",
         {own, {10, localClaim(700, "parecord")}, {11, localClaim(700, "firefox")}},
         1,
         {700, std::nullopt}},
        {"a claim of this program's own pid", {own, {10, localClaim(5000, "micprobe")}}, 1, {std::nullopt}},
        {"the second claim comes from a pid namespace",
         {own, {10, localClaim(700, "parecord")}, {11, localClaim(700, "parecord")}},
         1,
         {700},
         1},
        {"a pid namespace explains one claim of two extra",
         {own, {10, localClaim(700, "parecord")}, {11, localClaim(700, "parecord")}, {12, localClaim(700, "parecord")}},
         1,
         {std::nullopt, std::nullopt, std::nullopt},
         1},
        {"a namespaced claim does not stand in for the host process",
         {own, {10, localClaim(700, "parecord")}, {11, localClaim(700, "parecord")}},
         0,
         {std::nullopt, std::nullopt},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLocalHost host;
        host.connections[700] = c.parecordConnections;
        host.namespaced[700] = c.namespacedConnections;
        ServerSnapshot snapshot = pulseServer();
        snapshot.ownClient = 1;
        snapshot.clients = c.clients;
        for (const Client& client : c.clients)
            if (client.index != snapshot.ownClient) snapshot.streams.push_back(streamOf(client.index));
        std::vector<std::optional<std::int32_t>> pids;
        for (const auto& process : captureProcesses(snapshot, host)) pids.push_back(process.pid);
        EXPECT_EQ(pids, c.pids);
    }
}

// The host process and one in a pid namespace both state pid 700: which
// client is the host's is not known, so it records only if both do.
TEST(PulseCaptureModelTest, APidSharedWithANamespaceRecordsOnlyIfAllItsClaimsDo) {
    const struct {
        const char* what;
        bool firstCorked, secondCorked, secondHasStream;
        bool running;
    } cases[] = {
        {"both record", false, false, true, true},
        {"the first is corked", true, false, true, false},
        {"the second is corked", false, true, true, false},
        {"the second has no stream", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLocalHost host;
        host.namespaced[700] = 1;
        ServerSnapshot snapshot = pulseServer();
        snapshot.clients = {{10, localClaim(700, "parecord")}, {11, localClaim(700, "parecord")}};
        RecordingStream first = streamOf(10), second = streamOf(11);
        first.corked = c.firstCorked;
        second.corked = c.secondCorked;
        snapshot.streams = {first};
        if (c.secondHasStream) snapshot.streams.push_back(second);
        const auto processes = captureProcesses(snapshot, host);
        ASSERT_EQ(processes.size(), 1u);
        EXPECT_EQ(processes[0].pid, 700);
        EXPECT_EQ(processes[0].runningInput, c.running);
    }
}

// On PipeWire a sandboxed client states its pid inside the sandbox, where
// the server vouches for its app id: that pid is not a host process's.
TEST(PulseCaptureModelTest, ASandboxedClaimDoesNotCountAgainstAHostPid) {
    ServerSnapshot snapshot = pulseServer();
    snapshot.serverIsPipeWire = true;
    Properties sandboxed = localClaim(700, "parecord");
    sandboxed["pipewire.access.portal.app_id"] = "org.example.Sandboxed";
    snapshot.clients = {{10, localClaim(700, "parecord")}, {11, sandboxed}};
    snapshot.streams = {streamOf(10), streamOf(11)};
    const auto processes = captureProcesses(snapshot, FakeLocalHost());
    ASSERT_EQ(processes.size(), 2u);
    EXPECT_EQ(processes[0].pid, 700);
    EXPECT_TRUE(processes[0].runningInput);
    EXPECT_EQ(processes[1].pid, std::nullopt) << "left for the sandbox's own mapping";
    EXPECT_EQ(processes[1].claimedPid, 700);
    EXPECT_EQ(processes[1].portalAppId, "org.example.Sandboxed");
}

TEST(PulseCaptureModelTest, AProcessRecordsWhileAnyOfItsConnectionsDoesWithTheFirstAppIdGiven) {
    FakeLocalHost host;
    host.connections[700] = 3;
    ServerSnapshot snapshot = pulseServer();
    Properties second = localClaim(700, "parecord"), third = localClaim(700, "parecord");
    second["application.id"] = "org.example.Second";
    third["application.id"] = "org.example.Third";
    snapshot.clients = {{10, localClaim(700, "parecord")}, {11, second}, {12, third}};
    RecordingStream paused = streamOf(10);
    paused.corked = true;
    snapshot.streams = {paused, streamOf(11), streamOf(12)};
    const auto processes = captureProcesses(snapshot, host);
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_TRUE(processes[0].runningInput);
    EXPECT_EQ(processes[0].appId, "org.example.Second");
    EXPECT_EQ(processes[0].claimedPid, 700);
    EXPECT_EQ(processes[0].properties, snapshot.clients[0].properties);
}

TEST(PulseCaptureModelTest, TheBinaryIsComparedAsTheLibraryWritesIt) {
    const struct {
        const char* what;
        const char* kernelName;  // as /proc shows it now
        const char* claimed;
        bool confirmed;
    } cases[] = {
        {"an ill-formed byte, then a well-formed \"é\"", "rec\xFFord\xC3\xA9", "rec_ord\xC3\xA9", true},
        {"the raw bytes are not what the library writes", "rec\xFFord", "rec\xFFord", false},
        {"replaced before it connected", "rec (deleted)", "rec (deleted)", true},
        {"replaced after it connected", "rec (deleted)", "rec", true},
        {"replaced, with an ill-formed byte", "rec\xFF (deleted)", "rec_", true},
        {"a mark the kernel does not show", "rec", "rec (deleted)", false},
        {"another name, replaced", "rec (deleted)", "re", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLocalHost host;
        host.processes[700] = c.kernelName;
        ServerSnapshot snapshot = pulseServer();
        snapshot.clients = {{10, localClaim(700, c.claimed)}};
        snapshot.streams = {streamOf(10)};
        EXPECT_EQ(captureProcesses(snapshot, host)[0].pid, c.confirmed ? std::optional(700) : std::nullopt);
    }
}

TEST(PulseCaptureModelTest, LibraryFilteredTextReplacesEachIllFormedByte) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA4", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA4"},
        {"a\x80"
         "b",
         "a_b"},                            // a lone continuation byte
        {"a\xE2\x82", "a__"},               // cut short at the end
        {"a\xE2\x82z", "a__z"},             // cut short inside
        {"\xC0\x80", "__"},                 // overlong
        {"\xED\xA0\x80", "___"},            // a surrogate
        {"\xEF\xBF\xBE", "___"},            // a noncharacter
        {"\xEF\xB7\x90", "___"},            // U+FDD0, a noncharacter
        {"\xF4\x90\x80\x80", "____"},       // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", "_____"},  // five-byte form
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(libraryFilteredText(bytes), text) << bytes;
}

TEST(PulseCaptureModelTest, PropertiesComeFromTheClientOrElseItsStream) {
    ServerSnapshot snapshot = pulseServer();
    snapshot.clients = {{10, {}}};
    RecordingStream stream = streamOf(10);
    stream.properties = localClaim(700, "parecord");
    stream.properties["application.id"] = "org.example.Rec";
    snapshot.streams = {stream};
    const auto process = captureProcesses(snapshot, FakeLocalHost())[0];
    EXPECT_EQ(process.pid, 700);
    EXPECT_EQ(process.appId, "org.example.Rec");
}

// The backend keeps only the listed properties of streams and sources.
TEST(PulseCaptureModelTest, TheListedStreamAndSourcePropertiesAreAllTheRulesRead) {
    const auto keptOnly = [](const Properties& properties, std::span<const char* const> keys) {
        Properties kept;
        for (const char* key : keys)
            if (const auto found = properties.find(key); found != properties.end()) kept.insert(*found);
        return kept;
    };
    RecordingStream claiming = streamOf(10), meter = streamOf(10), onMonitorClass = streamOf(10, 3);
    claiming.properties = localClaim(700, "parecord");
    claiming.properties["application.id"] = "org.example.Rec";
    claiming.properties["media.name"] = "Recording";
    meter.properties = localClaim(700, "parecord");
    meter.properties["resample.peaks"] = "1";
    onMonitorClass.properties = localClaim(700, "parecord");
    for (const RecordingStream& stream : {claiming, meter, onMonitorClass}) {
        ServerSnapshot whole = pulseServer();
        whole.sources.push_back({3, false, {{"device.class", "monitor"}, {"device.description", "Loopback"}}});
        whole.clients = {{10, {}}};
        whole.streams = {stream};
        ServerSnapshot kept = whole;
        for (RecordingStream& s : kept.streams) s.properties = keptOnly(s.properties, streamPropertyKeys());
        for (Source& s : kept.sources) s.properties = keptOnly(s.properties, sourcePropertyKeys());
        const auto expected = captureProcesses(whole, FakeLocalHost());
        const auto actual = captureProcesses(kept, FakeLocalHost());
        ASSERT_EQ(actual.size(), 1u);
        EXPECT_EQ(actual[0].pid, expected[0].pid);
        EXPECT_EQ(actual[0].appId, expected[0].appId);
        EXPECT_EQ(actual[0].runningInput, expected[0].runningInput);
    }
}

// The backend keeps only the listed properties of clients: the model's
// answer is the same as with all of them, on both servers.
TEST(PulseCaptureModelTest, TheListedClientPropertiesAreAllTheRulesRead) {
    const auto keptOnly = [](Properties properties) {
        std::erase_if(properties, [](const auto& property) {
            const auto keys = clientPropertyKeys();
            return std::none_of(keys.begin(), keys.end(), [&](const char* key) { return property.first == key; });
        });
        return properties;
    };
    const auto noisy = [](Properties properties) {
        properties["application.name"] = "Recorder";
        properties["application.process.user"] = "someone";
        properties["window.x11.display"] = ":0";
        return properties;
    };
    for (const bool pipeWire : {false, true}) {
        SCOPED_TRACE(pipeWire ? "pipewire-pulse" : "PulseAudio");
        ServerSnapshot whole = pulseServer();
        whole.serverIsPipeWire = pipeWire;
        whole.ownClient = 1;
        auto viaPulse = localClaim(700, "parecord");
        viaPulse["application.id"] = "org.example.Rec";
        viaPulse["pipewire.sec.pid"] = "333";
        viaPulse["pulse.server.type"] = "unix";
        whole.clients = {
            {1, noisy({{"pipewire.sec.pid", "333"}})},
            {20, noisy({{"pipewire.sec.pid", "900"}, {"pipewire.access.portal.app_id", "org.example.Sandboxed"}})},
            {21, noisy(viaPulse)},
            {22, noisy(localClaim(702, "sleep"))},  // a claim the kernel does not confirm
        };
        whole.streams = {streamOf(20), streamOf(21), streamOf(22)};
        ServerSnapshot kept = whole;
        for (Client& client : kept.clients) client.properties = keptOnly(client.properties);
        ConnectionAccount wholeAccount, keptAccount;
        const auto expected = captureProcesses(whole, FakeLocalHost(), &wholeAccount);
        const auto actual = captureProcesses(kept, FakeLocalHost(), &keptAccount);
        EXPECT_EQ(keptAccount.confirmedClaims, wholeAccount.confirmedClaims);
        EXPECT_EQ(keptAccount.unaccountedCapturing, wholeAccount.unaccountedCapturing);
        EXPECT_EQ(keptAccount.stillConnecting, wholeAccount.stillConnecting);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(actual[i].pid, expected[i].pid);
            EXPECT_EQ(actual[i].appId, expected[i].appId);
            EXPECT_EQ(actual[i].runningInput, expected[i].runningInput);
            EXPECT_EQ(actual[i].portalAppId, expected[i].portalAppId);
            EXPECT_EQ(actual[i].claimedPid, expected[i].claimedPid);
        }
    }
}

TEST(PulseCaptureModelTest, PipeWireVouchesForPidsExceptItsOwnAndForPortalAppIds) {
    ServerSnapshot snapshot = pulseServer();
    snapshot.serverIsPipeWire = true;
    snapshot.ownClient = 1;
    const std::int32_t pulseServerPid = 333;
    snapshot.clients = {
        {1, {{"pipewire.sec.pid", std::to_string(pulseServerPid)}}},  // this program, seen through the pulse server
        {20,
         {{"pipewire.sec.pid", "900"},
          {"pipewire.access.portal.app_id", "org.example.Sandboxed"},
          {"application.id", "com.fake"}}},  // a native client
        {21,
         [&] {
             auto p = localClaim(700, "parecord");
             p["pipewire.sec.pid"] = std::to_string(pulseServerPid);
             return p;
         }()},  // a pulse-protocol client
    };
    snapshot.streams = {streamOf(20), streamOf(21)};
    const auto processes = captureProcesses(snapshot, FakeLocalHost());
    ASSERT_EQ(processes.size(), 2u);
    EXPECT_EQ(processes[0].pid, 900);
    EXPECT_EQ(processes[0].appId, "org.example.Sandboxed");
    EXPECT_EQ(processes[1].pid, 700);
    EXPECT_EQ(processes[1].appId, std::nullopt);
}

TEST(PulseCaptureModelTest, OnlyTheClientEntryVouches) {
    ServerSnapshot snapshot = pulseServer();
    snapshot.serverIsPipeWire = true;
    snapshot.clients = {{20, {}}};
    RecordingStream stream = streamOf(20);
    stream.properties = {{"pipewire.sec.pid", "700"}, {"pipewire.access.portal.app_id", "org.fake"}};
    snapshot.streams = {stream};
    const auto process = captureProcesses(snapshot, FakeLocalHost())[0];
    EXPECT_EQ(process.pid, std::nullopt);
    EXPECT_EQ(process.appId, std::nullopt);
    EXPECT_EQ(process.portalAppId, std::nullopt);
}

TEST(PulseCaptureModelTest, PulseAudioDoesNotVouchSoPipeWireNamesAreIgnored) {
    ServerSnapshot snapshot = pulseServer();
    snapshot.clients = {{20,
                         {{"pipewire.sec.pid", "900"},
                          {"pipewire.access.portal.app_id", "org.fake"},
                          {"application.id", "org.example.Rec"}}}};
    snapshot.streams = {streamOf(20)};
    const auto process = captureProcesses(snapshot, FakeLocalHost())[0];
    EXPECT_EQ(process.pid, std::nullopt);
    EXPECT_EQ(process.appId, "org.example.Rec");
}

}  // namespace

// What a liar's connection is weighed against: the confirmed claims, idle
// clients' included, and whether a pulse protocol client that no confirmed
// claim accounts for records.
TEST(PulseCaptureModelTest, AccountsForTheServersConnectionsWhereARecorderHasNoPid) {
    constexpr std::int32_t kPulseServer = 950;
    const auto pipewirePulseClient = [](Properties claim) {
        claim["pipewire.sec.pid"] = std::to_string(kPulseServer);
        claim["pulse.server.type"] = "unix";
        return claim;
    };
    struct Case {
        const char* name;
        bool pipewire;
        std::vector<Client> clients;
        std::vector<RecordingStream> streams;
        std::map<std::int32_t, std::size_t> confirmedClaims;
        std::size_t capturing;  // unaccounted clients that record
    };
    const Case cases[] = {
        {"a lone recorder stating pid 1", false, {{10, localClaim(1, "parecord")}}, {streamOf(10)}, {}, 1},
        {"a liar beside an honest recorder and an idle liar",
         false,
         {{10, localClaim(700, "parecord")}, {11, localClaim(702, "parecord")}, {12, {}}},
         {streamOf(10), streamOf(11)},
         {{700, 1}},
         1},
        // 701 holds one connection and two clients claim it: neither claim is believed.
        {"a liar copying an idle client's pid and binary",
         false,
         {{10, localClaim(700, "parecord")}, {11, localClaim(701, "arecord")}, {12, localClaim(701, "arecord")}},
         {streamOf(10), streamOf(12)},
         {{700, 1}},
         1},
        {"every recorder confirmed: nothing to weigh",
         false,
         {{10, localClaim(700, "parecord")}},
         {streamOf(10)},
         {},
         0},
        {"pipewire-pulse: PipeWire's own clients hold no pulse connection",
         true,
         {{1, pipewirePulseClient({})},
          {20, {{"pipewire.sec.pid", "900"}}},
          {21, {{"pipewire.sec.pid", std::to_string(kPulseServer)}}},
          {10, pipewirePulseClient(localClaim(1, "parecord"))}},
         // PipeWire's own clients record too, with pids it vouches for: no pulse client is unaccounted but 10.
         {streamOf(10), streamOf(20), streamOf(21)},
         {},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerSnapshot snapshot = pulseServer();
        snapshot.serverIsPipeWire = c.pipewire;
        snapshot.ownClient = 1;
        snapshot.clients = c.clients;
        snapshot.streams = c.streams;
        ConnectionAccount account;
        captureProcesses(snapshot, FakeLocalHost(), &account);
        EXPECT_EQ(account.confirmedClaims, c.confirmedClaims);
        EXPECT_EQ(account.unaccountedCapturing, c.capturing);
    }
}

// A client PulseAudio accepted before ours that has stated nothing yet is
// still connecting: asked again, it will have named itself.
TEST(PulseCaptureModelTest, CountsTheClientsStillConnectingBeforeOurs) {
    struct Case {
        const char* name;
        bool pipewire;
        Client client;
        bool streaming;
        std::size_t stillConnecting;
    };
    const Case cases[] = {
        {"accepted before ours, nothing stated", false, {5, {}}, false, 1},
        {"accepted after ours", false, {15, {}}, false, 0},
        {"named", false, {5, localClaim(702, "sleep")}, false, 0},
        {"recording without a name", false, {5, {}}, true, 0},
        {"pipewire-pulse, whose indices tell no order", true, {5, {{"pulse.server.type", "unix"}}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerSnapshot snapshot = pulseServer();
        snapshot.serverIsPipeWire = c.pipewire;
        snapshot.ownClient = 10;
        // A liar recording, so that the connections are accounted for.
        snapshot.clients = {{4, localClaim(1, "parecord")}, c.client, {10, localClaim(5000, "micprobe")}};
        snapshot.streams = {streamOf(4)};
        if (c.streaming) snapshot.streams.push_back(streamOf(c.client.index));
        ConnectionAccount account;
        captureProcesses(snapshot, FakeLocalHost(), &account);
        EXPECT_EQ(account.stillConnecting, c.stillConnecting);
    }
}
