// SPDX-License-Identifier: MIT
#pragma once
// The KWin scripts focusback loads: one reports the windows, one activates a
// window and reports each change of the active window. Both report by
// calling back to our own bus name, and both speak KWin 5's and KWin 6's
// scripting names, tried by feature.
#include <string>

namespace platform::kwin {

// Where a script's reports go: our unique bus name, an object path and an
// interface, with the methods "snapshot" and "active", each one JSON text.
struct ReportAddress {
    std::string busName;
    std::string path;
    std::string interface;
};

std::string snapshotScript(const ReportAddress& to);
std::string activationScript(const ReportAddress& to, const std::string& windowId);

}  // namespace platform::kwin
