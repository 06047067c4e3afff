#include "pulse_server_snapshot.h"

#include <pulse/pulseaudio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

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

bool isFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// libpulse writes a fresh cookie under HOME when it finds none. Hand it an
// existing cookie, or else an all-zero one read from /dev/zero, so that
// nothing is ever created; a local server accepts us by our socket
// credentials anyway.
std::string cookieToLoad() {
    const char* env = std::getenv("PULSE_COOKIE");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string candidates[] = {
        env ? env : "",
        config && *config ? std::string(config) + "/pulse/cookie" : "",
        home && *home ? std::string(home) + "/.config/pulse/cookie" : "",
        home && *home ? std::string(home) + "/.pulse-cookie" : "",
    };
    for (const auto& candidate : candidates)
        if (isFile(candidate)) return candidate;
    return "/dev/zero";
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
                                  info.resample_method ? info.resample_method : "", toProperties(info.proplist)});
}
void addSource(Session& s, const pa_source_info& info) {
    s.snapshot.sources.push_back({info.index, info.monitor_of_sink != PA_INVALID_INDEX, toProperties(info.proplist)});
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

}  // namespace

std::optional<ServerSnapshot> takeServerSnapshot(Clock::duration budget) {
    const auto deadline = Clock::now() + budget;
    Session session;  // outlives the context, whose pending callbacks point at it

    std::unique_ptr<pa_mainloop, MainLoopDeleter> loop(pa_mainloop_new());
    if (!loop) return std::nullopt;
    std::unique_ptr<pa_context, ContextDeleter> context(pa_context_new(pa_mainloop_get_api(loop.get()), "micprobe"));
    if (!context) return std::nullopt;

    pa_context_load_cookie_from_file(context.get(), cookieToLoad().c_str());
    if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return std::nullopt;

    const auto state = [&] { return pa_context_get_state(context.get()); };
    const bool settled =
        runUntil(loop.get(), deadline, [&] { return !PA_CONTEXT_IS_GOOD(state()) || state() == PA_CONTEXT_READY; });
    if (!settled || state() != PA_CONTEXT_READY) return std::nullopt;

    session.snapshot.ownClient = pa_context_get_index(context.get());
    const auto track = [&](pa_operation* operation) {
        if (!operation) {
            session.failed = true;
            return;
        }
        ++session.pendingLists;
        pa_operation_unref(operation);
    };
    track(pa_context_get_server_info(context.get(), onServerInfo, &session));
    track(pa_context_get_client_info_list(
        context.get(),
        [](pa_context*, const pa_client_info* i, int eol, void* u) {
            collect(*static_cast<Session*>(u), eol, i, addClient);
        },
        &session));
    track(pa_context_get_source_output_info_list(
        context.get(),
        [](pa_context*, const pa_source_output_info* i, int eol, void* u) {
            collect(*static_cast<Session*>(u), eol, i, addStream);
        },
        &session));
    track(pa_context_get_source_info_list(
        context.get(),
        [](pa_context*, const pa_source_info* i, int eol, void* u) {
            collect(*static_cast<Session*>(u), eol, i, addSource);
        },
        &session));

    const bool answered =
        runUntil(loop.get(), deadline, [&] { return session.pendingLists == 0 || !PA_CONTEXT_IS_GOOD(state()); });
    if (!answered || session.failed || session.pendingLists != 0) return std::nullopt;
    return std::move(session.snapshot);
}

}  // namespace platform::pulse
