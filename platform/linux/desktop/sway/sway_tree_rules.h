// SPDX-License-Identifier: MIT
#pragma once
// How sway's tree (its get_tree reply) answers focusback's questions: which
// views are on screen and in which order, who owns them, and which view to
// focus. JSON text in, plain facts out, so the rules are testable without
// a compositor.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "running_applications.h"
#include "sway_json.h"
#include "window_list.h"
#include "xwayland_window_pids.h"

namespace platform::sway {

struct View {
    std::int64_t id = 0;              // the container id that commands name
    std::optional<std::int32_t> pid;  // as sway reports it
    std::uint32_t x11Window = 0;      // an XWayland view's X window id, 0 for a Wayland one
    bool visible = false;
    bool focused = false;
    // The window layer of an XWayland view's window type, as on X11 (a
    // utility palette is no ordinary window); a Wayland view is ordinary.
    std::int64_t layer = 0;
};

struct Tree {
    // Every view, in most-recently-focused order: at each level of the tree
    // the children in the order of its `focus` list. So the focused view
    // comes first, then the other views of its workspace, then the rest.
    std::vector<View> views;
};

// Nothing when the text is not a tree, malformed anywhere included.
std::optional<Tree> parseTree(std::string_view json);
// The same, read from a stream as it arrives.
std::optional<Tree> parseTree(JsonSource& json);

// The pid to believe for a view (sway's for a Wayland view, the X server's
// for an XWayland one), and the X windows to ask the X server about.
using platform::trustedPid;
std::vector<std::uint32_t> x11Windows(const Tree& tree);

// The on-screen views front to back: the visible ones in their
// most-recently-focused order, each numbered by its container id. sway
// reports no opacity; views are opaque. The list ends before the first
// XWayland view whose owner the compositor's own X server did not name
// (`xPids`): what lies behind a view of an unknown owner is no answer.
std::vector<ListedWindow> onScreenWindows(const Tree& tree, const XClientPids& xPids = {});

// The same list as a cursor, each window made only when it is read: a reader
// that stops at the front-most one makes no other. It reads `tree` and
// `xPids` as they are then, so both must outlive it.
class OnScreenWindowCursor final : public WindowCursor {
public:
    OnScreenWindowCursor(const Tree& tree, const XClientPids& xPids) : tree_(tree), xPids_(xPids) {}
    std::optional<ListedWindow> next() override;

private:
    const Tree& tree_;
    const XClientPids& xPids_;
    std::size_t at_ = 0;
};

// The focused view, if a view has the focus.
const View* focusedView(const Tree& tree);

// The id of the node that has the focus, from sway's get_seats reply: the
// first seat's ("seat0" when there are more). Nothing when the text is not a
// list of seats or no seat has a focus.
std::optional<std::int64_t> seatFocus(std::string_view json);

// The tree's view with container id `id`, if it has one.
const View* viewWithId(const Tree& tree, std::int64_t id);

// Regular when the process owns a view in the ordinary layer, accessory
// when it owns only others, prohibited otherwise.
ActivationPolicy activationPolicyOf(std::int32_t pid, const Tree& tree, const XClientPids& xPids = {});

// The view to focus for the process: `named` when it is one of the
// process's views, else its most recently focused view, an on-screen one first.
std::optional<std::int64_t> activationTarget(std::int32_t pid, std::optional<WindowNumber> named, const Tree& tree,
                                             const XClientPids& xPids = {});

// The command that focuses a view.
std::string focusCommand(std::int64_t viewId);

}  // namespace platform::sway
