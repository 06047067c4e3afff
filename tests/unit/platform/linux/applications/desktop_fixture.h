// SPDX-License-Identifier: MIT
#pragma once
// The fixture tree in tests/fixtures/desktop: a root with /usr, /home and
// /proc, and the folders a desktop there would search.
#include <string>
#include <utility>
#include <vector>

#include "xdg_desktop_registry.h"

namespace tests {

inline const std::string kRoot = FIXTURES_DIR "/desktop";

inline platform::xdg::XdgLayout fixtureLayout(std::vector<std::string> localeKeys = {}) {
    return {kRoot, {"/home/user/.local/share", "/usr/share"}, {"/usr/local/bin", "/usr/bin"}, std::move(localeKeys)};
}

}  // namespace tests
