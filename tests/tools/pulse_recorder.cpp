// A small recorder for the end-to-end tests: opens one recording stream of the
// kind asked for and keeps it until killed.
//   pulse_recorder [--corked] [--peak] [--source NAME] [--app-id ID]
#include <pulse/pulseaudio.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Options {
    bool corked = false;
    bool peak = false;
    const char* source = nullptr;
    const char* appId = nullptr;
};

Options options;
pa_stream* stream = nullptr;

void onStreamRead(pa_stream* s, size_t, void*) {
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &bytes) == 0 && bytes > 0) pa_stream_drop(s);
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

    // A level meter asks, as volume controls do, for 25 float peaks a second.
    const pa_sample_spec spec =
        options.peak ? pa_sample_spec{PA_SAMPLE_FLOAT32, 25, 1} : pa_sample_spec{PA_SAMPLE_S16LE, 8000, 1};
    stream = pa_stream_new(context, options.peak ? "Peak detect" : "test recording", &spec, nullptr);
    pa_stream_set_read_callback(stream, onStreamRead, nullptr);
    int flags = PA_STREAM_ADJUST_LATENCY;
    if (options.corked) flags |= PA_STREAM_START_CORKED;
    if (options.peak) flags |= PA_STREAM_PEAK_DETECT | PA_STREAM_DONT_MOVE;
    pa_buffer_attr attributes{};
    attributes.maxlength = std::uint32_t(-1);
    attributes.fragsize = options.peak ? sizeof(float) : std::uint32_t(-1);
    if (pa_stream_connect_record(stream, options.source, &attributes, pa_stream_flags_t(flags)) < 0) api->quit(api, 1);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--corked")
            options.corked = true;
        else if (arg == "--peak")
            options.peak = true;
        else if (arg == "--source" && i + 1 < argc)
            options.source = argv[++i];
        else if (arg == "--app-id" && i + 1 < argc)
            options.appId = argv[++i];
        else {
            std::fprintf(stderr, "usage: pulse_recorder [--corked] [--peak] [--source NAME] [--app-id ID]\n");
            return 64;
        }
    }
    std::signal(SIGPIPE, SIG_IGN);

    pa_mainloop* loop = pa_mainloop_new();
    pa_mainloop_api* api = pa_mainloop_get_api(loop);
    pa_proplist* properties = pa_proplist_new();
    if (options.appId) pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, options.appId);
    pa_context* context = pa_context_new_with_proplist(api, "pulse_recorder", properties);
    pa_proplist_free(properties);
    pa_context_set_state_callback(context, onContextState, api);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return 1;

    int status = 0;
    pa_mainloop_run(loop, &status);
    return status;
}
