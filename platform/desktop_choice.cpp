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
        if (name.front() == '/') return WaylandSocket{name, true};
        // A relative name with no runtime folder names nothing we could reach.
        if (!present(environment.runtimeDirectory)) return WaylandSocket{{}, true};
        return WaylandSocket{*environment.runtimeDirectory + "/" + name, true};
    }
    if (!present(environment.runtimeDirectory)) return std::nullopt;
    return WaylandSocket{*environment.runtimeDirectory + "/wayland-0", false};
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

}  // namespace platform::desktop
