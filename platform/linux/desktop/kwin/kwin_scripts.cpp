// SPDX-License-Identifier: MIT
#include "kwin_scripts.h"

#include <nlohmann/json.hpp>

namespace platform::kwin {
namespace {

// What both scripts share: the address, the API generation, and how a window
// is described. KWin 6 has workspace.windowList(); KWin 5 has clientList().
constexpr const char* kPrelude = R"JS(
var kwin6 = typeof workspace.windowList === "function";
function activeWindow() { return kwin6 ? workspace.activeWindow : workspace.activeClient; }
function kind(w) {
    if (w.managed === false) return "popup";
    // Each test below but the popup's is of the one window type, so a normal
    // window (the most of them) is known after three reads, not seventeen.
    if (w.normalWindow && !w.popupWindow) return "normal";
    if (w.desktopWindow) return "desktop";
    if (w.dock) return "dock";
    if (w.criticalNotification) return "criticalNotification";
    if (w.notification) return "notification";
    if (w.onScreenDisplay) return "onScreenDisplay";
    if (w.splash) return "splash";
    if (w.utility) return "utility";
    if (w.toolbar) return "toolbar";
    if (w.menu) return "menu";
    if (w.tooltip) return "tooltip";
    if (w.dropdownMenu || w.popupMenu || w.comboBox || w.dndIcon || w.popupWindow) return "popup";
    if (w.dialog) return "dialog";
    if (w.normalWindow) return "normal";
    return "other";
}
function onCurrentDesktop(w) {
    if (w.onAllDesktops) return true;
    var current = workspace.currentDesktop;
    if (kwin6) {
        var desktops = w.desktops || [];
        for (var i = 0; i < desktops.length; i++)
            if (desktops[i] === current || (desktops[i] && current && desktops[i].id === current.id)) return true;
        return desktops.length === 0;
    }
    return w.desktop === current || w.desktop === -1;
}
function onCurrentActivity(w) {
    var activities = w.activities || [];
    var current = workspace.currentActivity;
    return activities.length === 0 || !current || activities.indexOf(current) >= 0;
}
function describe(w) {
    return {
        id: String(w.internalId),
        pid: w.pid,
        x11: w.windowId > 0 ? w.windowId : 0,
        kind: kind(w),
        onScreen: !w.minimized && !w.hidden && onCurrentDesktop(w) && onCurrentActivity(w),
        keepAbove: !!w.keepAbove,
        skipTaskbar: !!w.skipTaskbar,
        opacity: typeof w.opacity === "number" ? w.opacity : 1
    };
}
function report(method, value) {
    callDBus(reportTo.busName, reportTo.path, reportTo.interface, method, JSON.stringify(value));
}
)JS";

std::string header(const ReportAddress& to) {
    const nlohmann::json address{{"busName", to.busName}, {"path", to.path}, {"interface", to.interface}};
    return "(function () {\nvar reportTo = " + address.dump() + ";\n" + kPrelude;
}

}  // namespace

std::string runScript(const ReportAddress& to) {
    return header(to) + R"JS(
// Bottom to top: KWin 6's stackingOrder, or KWin 5's clients by their place in it.
var windows = [];
if (kwin6) {
    var stacking = workspace.stackingOrder;
    for (var i = 0; i < stacking.length; i++) windows.push(stacking[i]);
} else {
    var clients = workspace.clientList();
    for (var j = 0; j < clients.length; j++) windows.push(clients[j]);
    windows.sort(function (a, b) { return a.stackingOrder - b.stackingOrder; });
}
var list = [];
for (var k = windows.length - 1; k >= 0; k--)
    if (windows[k] && !windows[k].deleted) list.push(describe(windows[k]));
function reportActive() { var w = activeWindow(); report("active", w ? describe(w) : {}); }
// The answer comes once focusback has chosen: the window's id, or "" for none.
callDBus(reportTo.busName, reportTo.path, reportTo.interface, "snapshot",
    JSON.stringify({windows: list}), function (targetId) {
        if (!targetId) return;
        var all = kwin6 ? workspace.windowList() : workspace.clientList();
        var target = null;
        for (var i = 0; i < all.length; i++)
            if (String(all[i].internalId) === targetId) target = all[i];
        var changed = kwin6 ? (workspace.windowActivated || workspace.activeWindowChanged) : workspace.clientActivated;
        if (changed) changed.connect(reportActive);
        if (target) {
            if (kwin6) workspace.activeWindow = target;
            else workspace.activeClient = target;
        }
        reportActive();
    });
})();
)JS";
}

}  // namespace platform::kwin
