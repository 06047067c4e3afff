// SPDX-License-Identifier: MIT
#include "pulse_server_snapshot.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "pulse_client_configuration.h"

namespace platform::pulse {
namespace {

using Clock = std::chrono::steady_clock;

Properties toProperties(const pa_proplist* list) {
    Properties properties;
    void* state = nullptr;
    while (const char* key = pa_proplist_iterate(list, &state)) {
        if (const char* value = pa_proplist_gets(list, key)) properties.emplace(key, value);
    }
    return properties;
}

// Only the named ones, for the lists whose other properties no rule reads.
Properties pickProperties(const pa_proplist* list, std::span<const char* const> keys) {
    Properties properties;
    for (const char* key : keys)
        if (const char* value = pa_proplist_gets(list, key)) properties.emplace(key, value);
    return properties;
}

struct Session {
    ServerSnapshot snapshot;
    int pendingLists = 0;
    bool failed = false;
};

template <typename Info>
void collect(Session& session, int eol, const Info* info, void (*add)(Session&, const Info&)) {
    if (eol < 0) {
        session.failed = true;
        --session.pendingLists;
    } else if (eol > 0) {
        --session.pendingLists;
    } else if (info) {
        add(session, *info);
    }
}

void addClient(Session& s, const pa_client_info& info) {
    s.snapshot.clients.push_back({info.index, toProperties(info.proplist)});
}
void addStream(Session& s, const pa_source_output_info& info) {
    s.snapshot.streams.push_back({info.client, info.source, info.corked != 0,
                                  info.resample_method ? info.resample_method : "",
                                  pickProperties(info.proplist, streamPropertyKeys())});
}
void addSource(Session& s, const pa_source_info& info) {
    s.snapshot.sources.push_back(
        {info.index, info.monitor_of_sink != PA_INVALID_INDEX, pickProperties(info.proplist, sourcePropertyKeys())});
}

void onServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
    auto& session = *static_cast<Session*>(userdata);
    if (info && info->server_name)
        session.snapshot.serverIsPipeWire = std::string(info->server_name).find("PipeWire") != std::string::npos;
    --session.pendingLists;
}

struct MainLoopDeleter {
    void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};
struct ContextDeleter {
    void operator()(pa_context* context) const {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

// Runs the loop until `done` or the deadline, never blocking past it.
template <typename Done>
bool runUntil(pa_mainloop* loop, Clock::time_point deadline, Done done) {
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        if (pa_mainloop_prepare(loop, int(left)) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
            return false;
    }
    return true;
}

struct Connection {
    std::unique_ptr<pa_mainloop, MainLoopDeleter> loop;
    std::unique_ptr<pa_context, ContextDeleter> context;  // declared last, freed first
    void close() {
        context.reset();
        loop.reset();
    }
};

enum class Outcome { ready, refused, failed };

// The machine id we read already, so that the library need not read it
// again for our own client's properties.
Outcome connect(Connection& connection, const std::string& address, const std::string& cookieFile,
                const std::optional<std::string>& machineId, Clock::time_point deadline) {
    connection.loop.reset(pa_mainloop_new());
    if (!connection.loop) return Outcome::failed;
    pa_proplist* properties = pa_proplist_new();
    if (machineId) pa_proplist_sets(properties, PA_PROP_APPLICATION_PROCESS_MACHINE_ID, machineId->c_str());
    connection.context.reset(
        pa_context_new_with_proplist(pa_mainloop_get_api(connection.loop.get()), "micprobe", properties));
    pa_proplist_free(properties);
    if (!connection.context) return Outcome::failed;
    pa_context* context = connection.context.get();
    pa_context_load_cookie_from_file(context, cookieFile.c_str());
    if (pa_context_connect(context, address.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const auto settled = [&] {
            const auto state = pa_context_get_state(context);
            return !PA_CONTEXT_IS_GOOD(state) || state == PA_CONTEXT_READY;
        };
        if (!runUntil(connection.loop.get(), deadline, settled)) return Outcome::failed;
        if (pa_context_get_state(context) == PA_CONTEXT_READY) return Outcome::ready;
    }
    // A full listen queue refuses; a server at its limit of clients accepts
    // and hangs up at once. Both pass when other callers are done.
    const int error = pa_context_errno(context);
    return error == PA_ERR_CONNECTIONREFUSED || error == PA_ERR_CONNECTIONTERMINATED ? Outcome::refused
                                                                                     : Outcome::failed;
}

// Before the library reads its configuration: it would prefer a cookie file
// named here over ours (and fill it when empty), and it would ask an X
// server named here, which may never answer, for a server and a cookie.
void keepLibraryToWhatWeHandIt() {
    unsetenv("PULSE_COOKIE");
    unsetenv("DISPLAY");
}

}  // namespace

std::optional<ServerSnapshot> takeServerSnapshot(const std::string& address, const std::string& cookieFile,
                                                 const std::optional<std::string>& machineId, Clock::duration budget,
                                                 const std::function<bool()>& mayRetry) {
    const auto deadline = Clock::now() + budget;
    keepLibraryToWhatWeHandIt();
    // Read by every context made below.
    const ListingClientConfiguration configuration;
    Session session;  // outlives the context, whose pending callbacks point at it
    Connection connection;

    // A burst of callers can fill the server's short listen queue, or take
    // all the clients it serves at once; the refusal passes as soon as it
    // accepts again.
    auto pause = std::chrono::microseconds(500);
    for (bool retry = false;; retry = true) {
        const Outcome outcome = connect(connection, address, cookieFile, machineId, deadline);
        if (outcome == Outcome::ready) break;
        if (outcome == Outcome::failed || (!retry && !mayRetry())) return std::nullopt;
        connection.close();
        const auto left = deadline - Clock::now();
        if (left <= pause) return std::nullopt;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    pa_context* context = connection.context.get();
    pa_mainloop* loop = connection.loop.get();
    const auto state = [&] { return pa_context_get_state(context); };

    session.snapshot.ownClient = pa_context_get_index(context);
    const auto track = [&](pa_operation* operation) {
        if (!operation) {
            session.failed = true;
            return;
        }
        ++session.pendingLists;
        pa_operation_unref(operation);
    };
    track(pa_context_get_server_info(context, onServerInfo, &session));
    track(pa_context_get_client_info_list(
        context,
        [](pa_context*, const pa_client_info* i, int eol, void* u) {
            collect(*static_cast<Session*>(u), eol, i, addClient);
        },
        &session));
    track(pa_context_get_source_output_info_list(
        context,
        [](pa_context*, const pa_source_output_info* i, int eol, void* u) {
            collect(*static_cast<Session*>(u), eol, i, addStream);
        },
        &session));
    track(pa_context_get_source_info_list(
        context,
        [](pa_context*, const pa_source_info* i, int eol, void* u) {
            collect(*static_cast<Session*>(u), eol, i, addSource);
        },
        &session));

    const bool answered =
        runUntil(loop, deadline, [&] { return session.pendingLists == 0 || !PA_CONTEXT_IS_GOOD(state()); });
    if (!answered || session.failed || session.pendingLists != 0) return std::nullopt;
    return std::move(session.snapshot);
}

}  // namespace platform::pulse
