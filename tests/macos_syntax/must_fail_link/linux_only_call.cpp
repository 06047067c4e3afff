// SPDX-License-Identifier: MIT
// Compiles for macOS, but calls xdgLayout(), which only the Linux build's
// sources define: the link check of any macOS target that has this object
// must name it.
// Linux headers are not on the macOS include path; this one is named by its place.
#include "../../../platform/linux/applications/xdg_desktop_registry.h"

int layoutFolders() {
    return int(platform::xdg::xdgLayout("", [](const char*) { return nullptr; }).dataDirs.size());
}
