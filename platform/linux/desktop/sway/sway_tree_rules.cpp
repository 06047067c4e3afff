// SPDX-License-Identifier: MIT
#include "sway_tree_rules.h"

#include <limits>
#include <unordered_map>

#include "desktop_window_rules.h"
#include "ewmh_window_rules.h"
#include "sway_json.h"
#include "window_layers.h"

namespace platform::sway {
namespace {

constexpr int kMaxTreeDepth = 64;  // deeper than any real tree: what lies below is not sway's

// The fields of one node that the rules read. A key given twice counts with
// its last value, as for any JSON object read as a map.
struct Node {
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> pid;
    std::optional<std::int64_t> window;
    bool hasPid = false;
    bool hasShell = false;
    bool xwayland = false;
    bool visible = false;
    bool focused = false;
    std::string windowType;  // an XWayland view's, as sway names it
    std::vector<std::int64_t> focus;
    std::vector<Node> nodes;
    std::vector<Node> floatingNodes;
};

// The objects of an array (anything else in it passed over); a value that
// is no array gives none.
void readChildren(JsonReader& reader, std::vector<Node>& children, int depth);

// An XWayland view's X properties, as sway reads them: only the window type counts here.
void readWindowProperties(JsonReader& reader, Node& node) {
    if (reader.peek() != JsonReader::Kind::object) {
        reader.skip();
        return;
    }
    std::string key;
    reader.beginObject();
    while (reader.member(key)) {
        if (key == "window_type")
            node.windowType = reader.string().value_or("");
        else
            reader.skip();
    }
}

void readNode(JsonReader& reader, Node& node, int depth) {
    std::string key;
    reader.beginObject();
    while (reader.member(key)) {
        if (key == "id") {
            node.id = reader.integer();
        } else if (key == "pid") {
            node.hasPid = true;
            node.pid = reader.integer();
        } else if (key == "window") {
            node.window = reader.integer();
        } else if (key == "shell") {
            node.hasShell = true;
            node.xwayland = reader.string() == "xwayland";
        } else if (key == "window_properties") {
            readWindowProperties(reader, node);
        } else if (key == "visible") {
            node.visible = reader.boolean().value_or(false);
        } else if (key == "focused") {
            node.focused = reader.boolean().value_or(false);
        } else if (key == "focus") {
            node.focus.clear();
            if (reader.peek() != JsonReader::Kind::array) {
                reader.skip();
                continue;
            }
            reader.beginArray();
            while (reader.element())
                if (const auto id = reader.integer()) node.focus.push_back(*id);
        } else if (key == "nodes") {
            readChildren(reader, node.nodes, depth);
        } else if (key == "floating_nodes") {
            readChildren(reader, node.floatingNodes, depth);
        } else {
            reader.skip();
        }
    }
}

void readChildren(JsonReader& reader, std::vector<Node>& children, int depth) {
    children.clear();
    if (reader.peek() != JsonReader::Kind::array || depth >= kMaxTreeDepth) {
        reader.skip();
        return;
    }
    reader.beginArray();
    while (reader.element()) {
        if (reader.peek() != JsonReader::Kind::object) {
            reader.skip();
            continue;
        }
        readNode(reader, children.emplace_back(), depth + 1);
    }
}

// The X11 rules decide an XWayland view's layer from its type; sway names a
// window without a type "unknown", which EWMH takes as a normal window.
std::int64_t layerOfXWaylandView(const std::string& windowType) {
    ewmh::TopLevelWindow window;
    window.type = ewmh::windowTypeNamed(windowType).value_or(ewmh::WindowType::normal);
    return ewmh::windowLayer(window);
}

// A view is a container that a client draws: sway gives it a pid and a shell.
bool isView(const Node& node) {
    return node.hasShell || node.hasPid;
}

// The children of `node` (tiled and floating) in most-recently-focused order.
std::vector<const Node*> childrenByFocus(const Node& node) {
    std::vector<const Node*> children;
    children.reserve(node.nodes.size() + node.floatingNodes.size());
    for (const auto* list : {&node.nodes, &node.floatingNodes})
        for (const Node& child : *list) children.push_back(&child);
    std::vector<const Node*> ordered;
    ordered.reserve(children.size());
    if (!node.focus.empty()) {
        // Looked up by id, so that the order costs one pass over each list.
        std::unordered_map<std::int64_t, std::size_t> byId;
        byId.reserve(children.size());
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i]->id) byId.emplace(*children[i]->id, i);
        for (const std::int64_t id : node.focus) {
            const auto found = byId.find(id);
            if (found == byId.end() || !children[found->second]) continue;
            ordered.push_back(children[found->second]);
            children[found->second] = nullptr;
        }
    }
    // Children the focus list does not name (never focused) follow in tree order.
    for (const Node* child : children)
        if (child) ordered.push_back(child);
    return ordered;
}

void collect(const Node& node, std::vector<View>& views) {
    if (isView(node)) {
        View view;
        view.id = node.id.value_or(0);
        if (node.pid && *node.pid > 0 && *node.pid <= std::numeric_limits<std::int32_t>::max())
            view.pid = std::int32_t(*node.pid);
        if (node.xwayland && node.window && *node.window > 0 && *node.window <= 0xFFFFFFFF)
            view.x11Window = std::uint32_t(*node.window);
        view.visible = node.visible;
        view.focused = node.focused;
        if (node.xwayland) view.layer = layerOfXWaylandView(node.windowType);
        views.push_back(view);
    }
    for (const Node* child : childrenByFocus(node)) collect(*child, views);
}

std::optional<Tree> readTree(JsonReader& reader) {
    if (reader.peek() != JsonReader::Kind::object) return std::nullopt;
    Node root;
    readNode(reader, root, 0);
    if (!reader.finish()) return std::nullopt;
    Tree tree;
    collect(root, tree.views);
    return tree;
}

}  // namespace

std::optional<Tree> parseTree(std::string_view text) {
    JsonReader reader(text);
    return readTree(reader);
}

std::optional<Tree> parseTree(JsonSource& source) {
    JsonReader reader(source);
    return readTree(reader);
}

std::vector<std::uint32_t> x11Windows(const Tree& tree) {
    return x11WindowsOf(tree.views);
}

std::optional<ListedWindow> OnScreenWindowCursor::next() {
    while (at_ < tree_.views.size()) {
        const View& view = tree_.views[at_++];
        if (!view.visible) continue;
        const auto pid = trustedPid(view, xPids_);
        if (view.x11Window && !pid) break;
        return ListedWindow{windowInfo(view.layer, view.id, {std::int64_t(1)}, pid), WindowNumber(view.id)};
    }
    at_ = tree_.views.size();
    return std::nullopt;
}

std::vector<ListedWindow> onScreenWindows(const Tree& tree, const XClientPids& xPids) {
    std::vector<ListedWindow> list;
    OnScreenWindowCursor cursor(tree, xPids);
    while (auto window = cursor.next()) list.push_back(std::move(*window));
    return list;
}

const View* focusedView(const Tree& tree) {
    for (const View& view : tree.views)
        if (view.focused) return &view;
    return nullptr;
}

std::optional<std::int64_t> seatFocus(std::string_view text) {
    JsonReader reader(text);
    if (reader.peek() != JsonReader::Kind::array) return std::nullopt;
    // Each seat's name and focus; the first seat, or the last one named seat0.
    std::optional<std::optional<std::int64_t>> chosen;
    std::string key;
    reader.beginArray();
    while (reader.element()) {
        if (reader.peek() != JsonReader::Kind::object) {
            reader.skip();
            continue;
        }
        bool seat0 = false;
        std::optional<std::int64_t> focus;
        reader.beginObject();
        while (reader.member(key)) {
            if (key == "name")
                seat0 = reader.string() == "seat0";
            else if (key == "focus")
                focus = reader.integer();
            else
                reader.skip();
        }
        if (!chosen || seat0) chosen = focus;
    }
    if (!reader.finish() || !chosen || !*chosen || **chosen <= 0) return std::nullopt;
    return *chosen;
}

const View* viewWithId(const Tree& tree, std::int64_t id) {
    for (const View& view : tree.views)
        if (view.id == id) return &view;
    return nullptr;
}

ActivationPolicy activationPolicyOf(std::int32_t pid, const Tree& tree, const XClientPids& xPids) {
    return activationPolicyFrom(
        tree.views, [&](const View& view) { return trustedPid(view, xPids) == pid; },
        [](const View& view) { return view.layer == kNormalLayer; });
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
