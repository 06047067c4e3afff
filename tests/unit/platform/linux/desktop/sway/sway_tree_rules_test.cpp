// SPDX-License-Identifier: MIT
#include "sway_tree_rules.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fake_json_source.h"
#include "owner_selection.h"
#include "window_layers.h"
#include "window_snapshot.h"

namespace {

using namespace platform::sway;

// The shape of sway's get_tree reply, cut down to the fields the rules read:
// a scratchpad with a hidden view, a visible workspace with a split holding
// two views, a floating view and a tiled view, and a second workspace that
// is not shown. Focus order on workspace 1: the split (its view 13 before
// 12), then the floating view 14, then 11.
constexpr const char* kTree = R"({
  "id": 1, "type": "root", "focus": [3, 2],
  "nodes": [
    {"id": 2, "type": "output", "name": "__i3", "focus": [20], "nodes": [
      {"id": 20, "type": "workspace", "name": "__i3_scratch", "focus": [21], "nodes": [],
       "floating_nodes": [{"id": 21, "type": "floating_con", "pid": 60, "shell": "xdg_shell", "visible": false}]}]},
    {"id": 3, "type": "output", "name": "HEADLESS-1", "focus": [4, 5], "nodes": [
      {"id": 5, "type": "workspace", "name": "2", "focus": [51], "nodes": [
        {"id": 51, "type": "con", "pid": 50, "shell": "xdg_shell", "visible": false}]},
      {"id": 4, "type": "workspace", "name": "1", "focus": [10, 14, 11], "nodes": [
        {"id": 11, "type": "con", "pid": 10, "shell": "xdg_shell", "visible": true},
        {"id": 10, "type": "con", "layout": "splitv", "focus": [13, 12], "nodes": [
          {"id": 12, "type": "con", "pid": 20, "shell": "xwayland", "window": 4194305, "visible": true},
          {"id": 13, "type": "con", "pid": 30, "shell": "xdg_shell", "visible": true, "focused": true}]}],
       "floating_nodes": [{"id": 14, "type": "floating_con", "pid": 40, "shell": "xdg_shell", "visible": true}]}]}
  ]})";

Tree fixture() {
    auto tree = parseTree(kTree);
    EXPECT_TRUE(tree);
    return tree.value_or(Tree{});
}

std::vector<std::int64_t> ownerPids(const std::vector<platform::ListedWindow>& windows) {
    std::vector<std::int64_t> pids;
    for (const auto& window : windows) {
        const auto info = focusback::windowInfo(window.info);
        EXPECT_TRUE(info);
        EXPECT_EQ(focusback::exactInt64(info->at(platform::kWindowLayerKey)), 0);
        EXPECT_EQ(focusback::exactDouble(info->at(platform::kWindowAlphaKey)), 1.0);
        const auto pid = info->find(platform::kWindowOwnerPidKey);
        pids.push_back(pid == info->end() ? -1 : *focusback::exactInt64(pid->second));
    }
    return pids;
}

TEST(SwayTreeRulesTest, OnScreenViewsComeFocusedFirstThenInMostRecentlyFocusedOrder) {
    const auto windows = onScreenWindows(fixture(), {{0x400001u, 21}});
    // Scratchpad and the workspace not shown are left out; floating views are ordinary.
    EXPECT_EQ(ownerPids(windows), (std::vector<std::int64_t>{30, 21, 40, 10}));
    ASSERT_EQ(windows.size(), 4u);
    EXPECT_EQ(windows[0].number, platform::WindowNumber(13));
    const auto tree = fixture();
    ASSERT_TRUE(focusedView(tree));
    EXPECT_EQ(focusedView(tree)->pid, 30);
}

TEST(SwayTreeRulesTest, ChildrenMissingFromTheFocusListFollowInTreeOrder) {
    const auto tree = parseTree(R"({"id": 1, "focus": [3], "nodes": [
        {"id": 2, "pid": 7, "visible": true}, {"id": 3, "pid": 8, "visible": true}, {"id": 4, "pid": 9, "visible": true}]})");
    ASSERT_TRUE(tree);
    EXPECT_EQ(ownerPids(onScreenWindows(*tree)), (std::vector<std::int64_t>{8, 7, 9}));
    EXPECT_EQ(focusedView(*tree), nullptr);  // no view has the focus: a container has it
}

TEST(SwayTreeRulesTest, WhatIsNotATreeGivesNothing) {
    for (const char* text : {"", "[]", "{", "null", "{\"nodes\": 3}"}) {
        const auto tree = parseTree(text);
        EXPECT_TRUE(!tree || tree->views.empty()) << text;
    }
    // A tree malformed anywhere, in what the rules pass over too, is no tree at all.
    const std::string whole = kTree;
    for (const std::string& text :
         std::vector<std::string>{whole + " x", whole.substr(0, whole.size() - 1),
                                  R"({"id": 1, "nodes": [{"id": 2, "pid": 7, "visible": true, "name": "\x"}]})",
                                  R"({"id": 1, "nodes": [{"id": 2, "pid": 7, "visible": true,}]})"})
        EXPECT_FALSE(parseTree(text)) << text;
    // A view without a usable pid is listed without an owner.
    const auto tree = parseTree(R"({"nodes": [{"id": 2, "shell": "xwayland", "pid": -1, "visible": true}]})");
    ASSERT_TRUE(tree);
    const auto windows = onScreenWindows(*tree);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_FALSE(focusback::windowInfo(windows[0].info)->contains(platform::kWindowOwnerPidKey));
}

// sway's reply is read as it arrives: pieces that split every token give the same tree.
TEST(SwayTreeRulesTest, ATreeReadInPiecesIsTheSameTree) {
    TrickleSource source(kTree, 2);
    const auto tree = parseTree(source);
    ASSERT_TRUE(tree);
    const auto whole = fixture();
    ASSERT_EQ(tree->views.size(), whole.views.size());
    for (std::size_t i = 0; i < whole.views.size(); ++i) {
        EXPECT_EQ(tree->views[i].id, whole.views[i].id);
        EXPECT_EQ(tree->views[i].pid, whole.views[i].pid);
        EXPECT_EQ(tree->views[i].x11Window, whole.views[i].x11Window);
        EXPECT_EQ(tree->views[i].visible, whole.views[i].visible);
        EXPECT_EQ(tree->views[i].focused, whole.views[i].focused);
    }
}

TEST(SwayTreeRulesTest, AnXWaylandViewIsOwnedByTheClientTheXServerNames) {
    // sway passes on the X client's own claim (20 here); only the X server's answer counts.
    const auto tree = fixture();
    const auto& xview = tree.views[1];
    ASSERT_EQ(xview.x11Window, 0x400001u);
    EXPECT_EQ(trustedPid(xview, {}), std::nullopt);
    EXPECT_EQ(trustedPid(xview, {{0x400001u, 21}}), 21);
    EXPECT_EQ(x11Windows(tree), (std::vector<std::uint32_t>{0x400001u}));
    EXPECT_EQ(ownerPids(onScreenWindows(tree, {{0x400001u, 21}})), (std::vector<std::int64_t>{30, 21, 40, 10}));
    // Until the X server vouches for an owner it is unknown: the views behind it are no answer.
    EXPECT_EQ(ownerPids(onScreenWindows(tree, {})), (std::vector<std::int64_t>{30}));
    EXPECT_EQ(ownerPids(onScreenWindows(tree, {{0x400002u, 21}})), (std::vector<std::int64_t>{30}));
    EXPECT_EQ(activationPolicyOf(20, tree), platform::ActivationPolicy::prohibited);
    EXPECT_EQ(activationTarget(21, std::nullopt, tree, {{0x400001u, 21}}), 12);
}

TEST(SwayTreeRulesTest, AnyProcessWithAViewIsRegular) {
    const auto tree = fixture();
    EXPECT_EQ(activationPolicyOf(50, tree), platform::ActivationPolicy::regular);  // on a workspace not shown
    EXPECT_EQ(activationPolicyOf(60, tree), platform::ActivationPolicy::regular);  // in the scratchpad
    EXPECT_EQ(activationPolicyOf(99, tree), platform::ActivationPolicy::prohibited);
}

// An XWayland view takes its layer from its window type, as the same window
// does on X11: a utility palette in front is passed over, and its owner,
// owning nothing else, is no regular application.
TEST(SwayTreeRulesTest, AnXWaylandViewsTypeGivesItsLayer) {
    constexpr const char* kPaletteInFront = R"({"id": 1, "focus": [4], "nodes": [
      {"id": 4, "type": "workspace", "focus": [7, 6, 5], "nodes": [
        {"id": 5, "type": "con", "pid": 10, "shell": "xdg_shell", "visible": true},
        {"id": 6, "type": "con", "pid": 30, "shell": "xwayland", "window": 3,
         "window_properties": {"class": "Doc", "window_type": "unknown"}, "visible": true}],
       "floating_nodes": [
        {"id": 7, "type": "floating_con", "pid": 20, "shell": "xwayland", "window": 2,
         "window_properties": {"title": "tools", "window_type": "utility"}, "visible": true, "focused": true}]}]})";
    const auto tree = parseTree(kPaletteInFront);
    ASSERT_TRUE(tree);
    const platform::XClientPids xPids{{2u, 20}, {3u, 30}};
    std::vector<std::int64_t> layers;
    for (const auto& window : onScreenWindows(*tree, xPids))
        layers.push_back(*focusback::exactInt64(focusback::windowInfo(window.info)->at(platform::kWindowLayerKey)));
    EXPECT_EQ(layers, (std::vector<std::int64_t>{platform::kUtilityLayer, 0, 0}));
    EXPECT_EQ(activationPolicyOf(20, *tree, xPids), platform::ActivationPolicy::accessory);
    EXPECT_EQ(activationPolicyOf(30, *tree, xPids), platform::ActivationPolicy::regular);
    EXPECT_EQ(activationPolicyOf(10, *tree, xPids), platform::ActivationPolicy::regular);
}

TEST(SwayTreeRulesTest, ActivationFocusesTheNamedViewOrTheOwnersMostRecentOne) {
    const auto tree = fixture();
    EXPECT_EQ(activationTarget(10, platform::WindowNumber(11), tree), 11);
    EXPECT_EQ(activationTarget(30, std::nullopt, tree), 13);
    // A named view of another process is not focused on this one's behalf.
    EXPECT_EQ(activationTarget(10, platform::WindowNumber(13), tree), 11);
    EXPECT_EQ(activationTarget(50, std::nullopt, tree), 51);  // only hidden views: the most recent of them
    EXPECT_EQ(activationTarget(99, std::nullopt, tree), std::nullopt);
    EXPECT_EQ(focusCommand(12), "[con_id=12] focus");
}

// A workspace of very many views, focused last to first: ordered in one pass
// over each list. (A search of the children for each focus id would not end
// within the test's time at this width.)
TEST(SwayTreeRulesTest, AWideTreeIsOrderedByItsFocusList) {
    constexpr int kViews = 100000;
    std::string nodes, focus;
    for (int id = 2; id < 2 + kViews; ++id) {
        if (id > 2) nodes += ',';
        nodes += R"({"id": )" + std::to_string(id) + R"(, "pid": )" + std::to_string(id) + R"(, "visible": true})";
    }
    for (int id = 1 + kViews; id >= 2; --id) focus += (focus.empty() ? "" : ",") + std::to_string(id);
    const auto tree = parseTree(R"({"id": 1, "focus": [)" + focus + R"(], "nodes": [)" + nodes + "]}");
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->views.size(), std::size_t(kViews));
    EXPECT_EQ(tree->views.front().id, 1 + kViews);
    EXPECT_EQ(tree->views.back().id, 2);
}

TEST(SwayTreeRulesTest, TheSeatsFocusIsTheFirstSeatsOrSeat0s) {
    const struct {
        const char* json;
        std::optional<std::int64_t> focus;
    } cases[] = {
        {R"([{"name": "seat0", "focus": 13}])", 13},
        {R"([{"name": "other", "focus": 7}, {"name": "seat0", "focus": 13}])", 13},
        {R"([{"name": "other", "focus": 7}, {"name": "more", "focus": 8}])", 7},
        {R"([{"name": "seat0", "focus": 0}])", std::nullopt},  // nothing has the focus
        {R"([{"name": "seat0"}])", std::nullopt},
        {R"([])", std::nullopt},
        {R"({"focus": 13})", std::nullopt},
        {"[", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(seatFocus(c.json), c.focus) << c.json;

    const auto tree = fixture();
    ASSERT_TRUE(viewWithId(tree, 13));
    EXPECT_EQ(viewWithId(tree, 13)->pid, 30);
    EXPECT_EQ(viewWithId(tree, 4), nullptr);  // a workspace is no view
}

}  // namespace
