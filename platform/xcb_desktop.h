#pragma once
// One lazily opened connection to the X server, and the questions the
// focusback backend asks of it. Every failure reads as "nothing there".
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ewmh_window_rules.h"

namespace platform {

class XcbDesktop {
public:
    XcbDesktop();
    ~XcbDesktop();
    XcbDesktop(const XcbDesktop&) = delete;
    XcbDesktop& operator=(const XcbDesktop&) = delete;

    // Managed windows front to back (root's mapped children without a window manager).
    std::vector<ewmh::TopLevelWindow> topLevelWindows();
    // The active window's owner, or the input focus's without a window manager.
    std::optional<std::int32_t> activeWindowOwner();
    // Asks the window manager to activate `window`, as a tool acting for the user.
    void activate(std::uint32_t window);
    // Processes the connection's events until `timeoutMs` passes.
    bool waitForEvents(int timeoutMs);

private:
    struct Connection;
    Connection* connection();  // null when the X server cannot be reached
    std::unique_ptr<Connection> connection_;
    bool tried_ = false;
};

}  // namespace platform
