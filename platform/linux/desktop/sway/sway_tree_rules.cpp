// SPDX-License-Identifier: MIT
#include "sway_tree_rules.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>

namespace platform::sway {
namespace {

using nlohmann::json;

std::optional<std::int64_t> integerField(const json& node, const char* key) {
    const auto it = node.find(key);
    if (it == node.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

bool flag(const json& node, const char* key) {
    const auto it = node.find(key);
    return it != node.end() && it->is_boolean() && it->get<bool>();
}

// A view is a container that a client draws: sway gives it a pid and a shell.
bool isView(const json& node) {
    return node.contains("shell") || node.contains("pid");
}

// The children of `node` (tiled and floating) in most-recently-focused order.
std::vector<const json*> childrenByFocus(const json& node) {
    std::vector<const json*> children;
    for (const char* key : {"nodes", "floating_nodes"}) {
        const auto it = node.find(key);
        if (it == node.end() || !it->is_array()) continue;
        for (const json& child : *it)
            if (child.is_object()) children.push_back(&child);
    }
    std::vector<const json*> ordered;
    const auto focus = node.find("focus");
    if (focus != node.end() && focus->is_array() && !focus->empty()) {
        // Looked up by id, so that the order costs one pass over each list.
        std::unordered_map<std::int64_t, std::size_t> byId;
        byId.reserve(children.size());
        for (std::size_t i = 0; i < children.size(); ++i)
            if (const auto id = integerField(*children[i], "id")) byId.emplace(*id, i);
        for (const json& id : *focus) {
            if (!id.is_number_integer()) continue;
            const auto found = byId.find(id.get<std::int64_t>());
            if (found == byId.end() || !children[found->second]) continue;
            ordered.push_back(children[found->second]);
            children[found->second] = nullptr;
        }
    }
    // Children the focus list does not name (never focused) follow in tree order.
    for (const json* child : children)
        if (child) ordered.push_back(child);
    return ordered;
}

void collect(const json& node, std::vector<View>& views, int depth) {
    if (depth > 64) return;  // deeper than any real tree: not sway's
    if (isView(node)) {
        View view;
        view.id = integerField(node, "id").value_or(0);
        const auto pid = integerField(node, "pid");
        if (pid && *pid > 0 && *pid <= std::numeric_limits<std::int32_t>::max()) view.pid = std::int32_t(*pid);
        const auto shell = node.find("shell");
        const auto window = integerField(node, "window");
        if (shell != node.end() && *shell == "xwayland" && window && *window > 0 && *window <= 0xFFFFFFFF)
            view.x11Window = std::uint32_t(*window);
        view.visible = flag(node, "visible");
        view.focused = flag(node, "focused");
        views.push_back(view);
    }
    for (const json* child : childrenByFocus(node)) collect(*child, views, depth + 1);
}

}  // namespace

std::optional<Tree> parseTree(std::string_view text) {
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::nullopt;
    Tree tree;
    collect(root, tree.views, 0);
    return tree;
}

std::optional<std::int32_t> trustedPid(const View& view, const XClientPids& xPids) {
    if (view.x11Window == 0) return view.pid;
    const auto it = xPids.find(view.x11Window);
    return it == xPids.end() ? std::nullopt : std::optional(it->second);
}

std::vector<std::uint32_t> x11Windows(const Tree& tree) {
    std::vector<std::uint32_t> ids;
    for (const View& view : tree.views)
        if (view.x11Window) ids.push_back(view.x11Window);
    return ids;
}

std::vector<ListedWindow> onScreenWindows(const Tree& tree, const XClientPids& xPids) {
    std::vector<ListedWindow> list;
    for (const View& view : tree.views) {
        if (!view.visible) continue;
        if (view.x11Window && !trustedPid(view, xPids)) break;
        PlatformValue::Dictionary info{
            {{std::string(kWindowLayerKey)}, {std::int64_t(0)}},
            {{std::string(kWindowAlphaKey)}, {std::int64_t(1)}},
            {{std::string("kCGWindowNumber")}, {view.id}},
        };
        if (const auto pid = trustedPid(view, xPids))
            info.push_back({{std::string(kWindowOwnerPidKey)}, {std::int64_t(*pid)}});
        list.push_back({{std::move(info)}, WindowNumber(view.id)});
    }
    return list;
}

const View* focusedView(const Tree& tree) {
    for (const View& view : tree.views)
        if (view.focused) return &view;
    return nullptr;
}

std::optional<std::int64_t> seatFocus(std::string_view text) {
    const json seats = json::parse(text, nullptr, false);
    if (seats.is_discarded() || !seats.is_array()) return std::nullopt;
    const json* chosen = nullptr;
    for (const json& seat : seats) {
        if (!seat.is_object()) continue;
        if (!chosen) chosen = &seat;
        const auto name = seat.find("name");
        if (name != seat.end() && *name == "seat0") chosen = &seat;
    }
    if (!chosen) return std::nullopt;
    const auto focus = integerField(*chosen, "focus");
    if (!focus || *focus <= 0) return std::nullopt;
    return focus;
}

const View* viewWithId(const Tree& tree, std::int64_t id) {
    for (const View& view : tree.views)
        if (view.id == id) return &view;
    return nullptr;
}

ActivationPolicy activationPolicyOf(std::int32_t pid, const Tree& tree, const XClientPids& xPids) {
    for (const View& view : tree.views)
        if (trustedPid(view, xPids) == pid) return ActivationPolicy::regular;
    return ActivationPolicy::prohibited;
}

std::optional<std::int64_t> activationTarget(std::int32_t pid, std::optional<WindowNumber> named, const Tree& tree,
                                             const XClientPids& xPids) {
    std::optional<std::int64_t> hidden;
    for (const View& view : tree.views)
        if (named && trustedPid(view, xPids) == pid && WindowNumber(view.id) == *named) return view.id;
    for (const View& view : tree.views) {
        if (trustedPid(view, xPids) != pid) continue;
        if (view.visible) return view.id;
        if (!hidden) hidden = view.id;
    }
    return hidden;
}

std::string focusCommand(std::int64_t viewId) {
    return "[con_id=" + std::to_string(viewId) + "] focus";
}

}  // namespace platform::sway
