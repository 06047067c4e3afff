// SPDX-License-Identifier: MIT
// A small recorder for the end-to-end tests: opens recording streams of the
// kind asked for and keeps them until killed.
//   pulse_recorder [--corked] [--peak] [--source NAME] [--app-id ID]
//                  [--property KEY=VALUE]... [--drop-property KEY]... [--connections N]
//                  [--after-replaced] [--idle] [--fork-holder]
// --property sets a client property before connecting (the client library
// fills in only what is not set); --drop-property removes one from the
// server's entry once connected, which the library cannot be told not to send;
// --connections opens that many connections, each with its own stream;
// --after-replaced waits (10 s at most) until its own executable has been
// replaced on disk before the library describes the process; --idle keeps
// the connections without a stream; --fork-holder forks, once connected, a
// child that holds the connections too (its pid on standard output) and
// ends with its parent.
#include <pulse/pulseaudio.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
    bool corked = false;
    bool peak = false;
    const char* source = nullptr;
    const char* appId = nullptr;
    std::vector<std::string> properties;
    std::vector<const char*> dropped;
    int connections = 1;
    bool afterReplaced = false;
    bool idle = false;
    bool forkHolder = false;
};

Options options;

void onStreamRead(pa_stream* s, size_t, void*) {
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &bytes) == 0 && bytes > 0) pa_stream_drop(s);
}

void startStream(pa_context* context, pa_mainloop_api* api) {
    // A level meter asks, as volume controls do, for 25 float peaks a second.
    const pa_sample_spec spec =
        options.peak ? pa_sample_spec{PA_SAMPLE_FLOAT32, 25, 1} : pa_sample_spec{PA_SAMPLE_S16LE, 8000, 1};
    pa_stream* stream = pa_stream_new(context, options.peak ? "Peak detect" : "test recording", &spec, nullptr);
    pa_stream_set_read_callback(stream, onStreamRead, nullptr);
    int flags = PA_STREAM_ADJUST_LATENCY;
    if (options.corked) flags |= PA_STREAM_START_CORKED;
    if (options.peak) flags |= PA_STREAM_PEAK_DETECT | PA_STREAM_DONT_MOVE;
    pa_buffer_attr attributes{};
    attributes.maxlength = std::uint32_t(-1);
    attributes.fragsize = options.peak ? sizeof(float) : std::uint32_t(-1);
    if (pa_stream_connect_record(stream, options.source, &attributes, pa_stream_flags_t(flags)) < 0) api->quit(api, 1);
}

void onContextState(pa_context* context, void* userdata) {
    auto* api = static_cast<pa_mainloop_api*>(userdata);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
        std::fprintf(stderr, "pulse_recorder: %s\n", pa_strerror(pa_context_errno(context)));
        api->quit(api, 1);
        return;
    }
    if (state != PA_CONTEXT_READY) return;
    if (!options.dropped.empty()) {
        std::vector<const char*> keys = options.dropped;
        keys.push_back(nullptr);
        if (pa_operation* o = pa_context_proplist_remove(context, keys.data(), nullptr, nullptr)) pa_operation_unref(o);
    }
    if (options.forkHolder) {
        const pid_t parent = getpid();
        const pid_t child = fork();
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(0);
            for (;;) pause();
        }
        std::printf("%d\n", int(child));
        std::fflush(stdout);
    }
    if (!options.idle) startStream(context, api);
}

// The kernel marks the link of a replaced executable.
bool executableReplaced() {
    char target[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", target, sizeof target);
    return length > 0 && std::string(target, std::size_t(length)).ends_with(" (deleted)");
}

int usage() {
    std::fprintf(stderr,
                 "usage: pulse_recorder [--corked] [--peak] [--source NAME] [--app-id ID] [--property KEY=VALUE]...\n"
                 "                      [--drop-property KEY]... [--connections N] [--after-replaced] [--idle]\n"
                 "                      [--fork-holder]\n");
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--corked")
            options.corked = true;
        else if (arg == "--peak")
            options.peak = true;
        else if (arg == "--source" && hasValue)
            options.source = argv[++i];
        else if (arg == "--app-id" && hasValue)
            options.appId = argv[++i];
        else if (arg == "--property" && hasValue && std::strchr(argv[i + 1], '='))
            options.properties.push_back(argv[++i]);
        else if (arg == "--drop-property" && hasValue)
            options.dropped.push_back(argv[++i]);
        else if (arg == "--connections" && hasValue && std::atoi(argv[i + 1]) > 0)
            options.connections = std::atoi(argv[++i]);
        else if (arg == "--after-replaced")
            options.afterReplaced = true;
        else if (arg == "--idle")
            options.idle = true;
        else if (arg == "--fork-holder")
            options.forkHolder = true;
        else
            return usage();
    }
    std::signal(SIGPIPE, SIG_IGN);
    for (int tries = 1000; options.afterReplaced && !executableReplaced(); --tries) {
        if (tries == 0) return 1;
        usleep(10000);
    }

    pa_mainloop* loop = pa_mainloop_new();
    pa_mainloop_api* api = pa_mainloop_get_api(loop);
    pa_proplist* properties = pa_proplist_new();
    if (options.appId) pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, options.appId);
    for (const std::string& property : options.properties) {
        const auto equals = property.find('=');
        pa_proplist_sets(properties, property.substr(0, equals).c_str(), property.substr(equals + 1).c_str());
    }
    for (int i = 0; i < options.connections; ++i) {
        pa_context* context = pa_context_new_with_proplist(api, "pulse_recorder", properties);
        pa_context_set_state_callback(context, onContextState, api);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return 1;
    }
    pa_proplist_free(properties);

    int status = 0;
    pa_mainloop_run(loop, &status);
    return status;
}
