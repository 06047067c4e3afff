// SPDX-License-Identifier: MIT
#pragma once
// The one KWin script focusback loads a run: it reports the windows by a
// call to our own bus name, and the answer to that call names the window to
// activate (none: nothing is done); it then activates it and reports each
// change of the active window. It speaks KWin 5's and KWin 6's scripting
// names, tried by feature.
#include <string>

namespace platform::kwin {

// Where the script's reports go: our unique bus name, an object path and an
// interface, with the methods "snapshot" (answered with the id of the window
// to activate, or "") and "active", each one JSON text.
struct ReportAddress {
    std::string busName;
    std::string path;
    std::string interface;
};

std::string runScript(const ReportAddress& to);

}  // namespace platform::kwin
