// SPDX-License-Identifier: MIT
#pragma once
// How sway's tree (its get_tree reply) answers focusback's questions: which
// views are on screen and in which order, who owns them, and which view to
// focus. JSON text in, plain facts out, so the rules are testable without
// a compositor.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "running_applications.h"
#include "window_list.h"

namespace platform::sway {

struct View {
    std::int64_t id = 0;              // the container id that commands name
    std::optional<std::int32_t> pid;  // sway's, from the client's socket
    bool visible = false;
    bool focused = false;
};

struct Tree {
    // Every view, in most-recently-focused order: at each level of the tree
    // the children in the order of its `focus` list. So the focused view
    // comes first, then the other views of its workspace, then the rest.
    std::vector<View> views;
};

// Nothing when the text is not a tree.
std::optional<Tree> parseTree(std::string_view json);

// The on-screen views front to back: the visible ones in their
// most-recently-focused order, each numbered by its container id. sway
// reports no opacity; views are opaque.
std::vector<ListedWindow> onScreenWindows(const Tree& tree);

// The pid of the focused view, if a view has the focus.
std::optional<std::int32_t> focusedPid(const Tree& tree);

// Regular when the process owns a view, prohibited otherwise.
ActivationPolicy activationPolicyOf(std::int32_t pid, const Tree& tree);

// The view to focus for the process: `named` when it is one of the
// process's views, else its most recently focused view, an on-screen one first.
std::optional<std::int64_t> activationTarget(std::int32_t pid, std::optional<WindowNumber> named, const Tree& tree);

// The command that focuses a view.
std::string focusCommand(std::int64_t viewId);

}  // namespace platform::sway
