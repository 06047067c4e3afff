// SPDX-License-Identifier: MIT
#include "desktop_choice.h"

#include <algorithm>
#include <cctype>

namespace platform::desktop {
namespace {

bool present(const std::optional<std::string>& value) {
    return value && !value->empty();
}

bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::optional<WaylandSocket> waylandSocket(const Environment& environment) {
    if (present(environment.waylandDisplay)) {
        const std::string& name = *environment.waylandDisplay;
        if (name.front() == '/') return WaylandSocket{name};
        // A relative name with no runtime folder names nothing we could reach.
        if (!present(environment.runtimeDirectory)) return WaylandSocket{{}};
        return WaylandSocket{*environment.runtimeDirectory + "/" + name};
    }
    return std::nullopt;
}

bool hasXDisplay(const Environment& environment) {
    return present(environment.display);
}

std::vector<std::size_t> tryOrder(std::span<const Candidate> candidates,
                                  const std::optional<std::string>& currentDesktop) {
    std::vector<std::size_t> order;
    const auto add = [&](std::size_t index) {
        if (std::find(order.begin(), order.end(), index) == order.end()) order.push_back(index);
    };
    // XDG_CURRENT_DESKTOP is a colon-separated list, most specific first ("ubuntu:GNOME").
    const std::string_view names = currentDesktop ? std::string_view(*currentDesktop) : std::string_view();
    for (std::size_t start = 0; start < names.size();) {
        std::size_t colon = names.find(':', start);
        if (colon == std::string_view::npos) colon = names.size();
        const std::string_view desktop = names.substr(start, colon - start);
        for (std::size_t i = 0; i < candidates.size(); ++i)
            for (const std::string_view served : candidates[i].desktops)
                if (!desktop.empty() && sameName(desktop, served)) add(i);
        start = colon + 1;
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) add(i);
    return order;
}

std::optional<std::string_view> backendOfExecutable(std::string_view path) {
    const std::string_view name = path.substr(path.rfind('/') + 1);
    if (name == "sway") return "sway";
    if (name == "kwin_wayland" || name == "kwin_wayland_wrapper") return "kwin";
    if (name == "gnome-shell") return "gnome";
    return std::nullopt;
}

std::vector<std::size_t> backendsToTry(std::span<const Candidate> candidates,
                                       const std::optional<std::string>& executable,
                                       const std::optional<std::string>& currentDesktop) {
    if (const auto backend = executable ? backendOfExecutable(*executable) : std::nullopt)
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (candidates[i].name == *backend) return {i};
    return tryOrder(candidates, currentDesktop);
}

}  // namespace platform::desktop
