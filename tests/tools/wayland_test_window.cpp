// SPDX-License-Identifier: MIT
// A window for the end-to-end tests on Wayland compositors: one xdg-shell
// toplevel (or --count of them, for the benchmarks' large trees) with a
// title and an app id, drawn once from shared memory. It prints "mapped"
// when the compositor has configured them all, and stays until killed or
// until the compositor goes. With --no-buffer it acknowledges the configure
// but never draws, as a client still rendering its first frame.
//   wayland_test_window [--title TEXT] [--app-id ID] [--minimize] [--count N] [--no-buffer]
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "xdg-shell-client-protocol.h"

namespace {

constexpr int kWidth = 240, kHeight = 160;

struct Client {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    wl_buffer* buffer = nullptr;  // drawn in every window
    bool draws = true;
    int unconfigured = 0;
    bool closed = false;
};

struct Window {
    Client* client = nullptr;
    wl_surface* surface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    bool configured = false;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    auto* client = static_cast<Client*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        client->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        client->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        client->wmBase = static_cast<xdg_wm_base*>(
            wl_registry_bind(registry, name, &xdg_wm_base_interface, version < 2 ? version : 2));
}
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener{onGlobal, onGlobalRemove};

void onPing(void*, xdg_wm_base* wmBase, std::uint32_t serial) {
    xdg_wm_base_pong(wmBase, serial);
}
const xdg_wm_base_listener wmBaseListener{onPing};

void onSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto* window = static_cast<Window*>(data);
    xdg_surface_ack_configure(surface, serial);
    if (!window->configured) --window->client->unconfigured;
    window->configured = true;
    if (!window->client->draws) return;
    wl_surface_attach(window->surface, window->client->buffer, 0, 0);
    wl_surface_damage(window->surface, 0, 0, kWidth, kHeight);
    wl_surface_commit(window->surface);
}
const xdg_surface_listener surfaceListener{onSurfaceConfigure};

void onToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void onToplevelClose(void* data, xdg_toplevel*) {
    static_cast<Window*>(data)->client->closed = true;
}
// Events of later versions than the one bound; never sent to this client.
void onToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void onToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener toplevelListener{onToplevelConfigure, onToplevelClose, onToplevelBounds,
                                             onToplevelCapabilities};

// One opaque white buffer in a memfd-backed pool.
wl_buffer* whiteBuffer(wl_shm* shm) {
    const int stride = kWidth * 4, size = stride * kHeight;
    const int fd = memfd_create("wayland_test_window", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) return nullptr;
    std::memset(pixels, 0xFF, size);
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, kWidth, kHeight, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

}  // namespace

int main(int argc, char** argv) {
    std::string title = "test window", appId = "wayland_test_window";
    bool minimize = false, draws = true;
    int count = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--title" && i + 1 < argc)
            title = argv[++i];
        else if (arg == "--app-id" && i + 1 < argc)
            appId = argv[++i];
        else if (arg == "--minimize")
            minimize = true;
        else if (arg == "--count" && i + 1 < argc && std::atoi(argv[i + 1]) > 0)
            count = std::atoi(argv[++i]);
        else if (arg == "--no-buffer")
            draws = false;
        else {
            std::fprintf(
                stderr,
                "usage: wayland_test_window [--title TEXT] [--app-id ID] [--minimize] [--count N] [--no-buffer]\n");
            return 64;
        }
    }

    wl_display* display = wl_display_connect(nullptr);
    if (!display) return 1;
    Client client;
    client.draws = draws;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &client);
    wl_display_roundtrip(display);
    if (!client.compositor || !client.shm || !client.wmBase) return 1;
    xdg_wm_base_add_listener(client.wmBase, &wmBaseListener, &client);

    client.buffer = whiteBuffer(client.shm);
    if (!client.buffer) return 1;
    std::vector<Window> windows(static_cast<std::size_t>(count));
    client.unconfigured = count;
    for (Window& window : windows) {
        window.client = &client;
        window.surface = wl_compositor_create_surface(client.compositor);
        xdg_surface* surface = xdg_wm_base_get_xdg_surface(client.wmBase, window.surface);
        xdg_surface_add_listener(surface, &surfaceListener, &window);
        window.toplevel = xdg_surface_get_toplevel(surface);
        xdg_toplevel_add_listener(window.toplevel, &toplevelListener, &window);
        xdg_toplevel_set_title(window.toplevel, title.c_str());
        xdg_toplevel_set_app_id(window.toplevel, appId.c_str());
        wl_surface_commit(window.surface);  // no buffer yet: asks for the first configure
    }

    while (client.unconfigured > 0)
        if (wl_display_dispatch(display) < 0) return 1;
    wl_display_roundtrip(display);
    if (minimize) {
        for (Window& window : windows) xdg_toplevel_set_minimized(window.toplevel);
        wl_display_roundtrip(display);
    }
    std::printf("mapped\n");
    std::fflush(stdout);

    while (!client.closed && wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
