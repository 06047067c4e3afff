// SPDX-License-Identifier: MIT
#include "gnome_window_rules.h"

#include <gtest/gtest.h>

#include "owner_selection.h"
#include "window_snapshot.h"

namespace {

using namespace platform::gnome;
using platform::ActivationPolicy;

ShellWindow window(std::uint64_t id, std::int32_t pid, std::string type = "normal") {
    ShellWindow w;
    w.id = id;
    w.pid = pid;
    w.type = std::move(type);
    return w;
}

// The applications of a desktop of these windows, as the backend sees them.
class Desktop final : public platform::RunningApplications {
public:
    explicit Desktop(std::vector<ShellWindow> windows) : windows_(std::move(windows)) {}
    std::unique_ptr<platform::RunningApplication> runningApplicationWithProcessIdentifier(std::int32_t pid) override {
        return std::make_unique<Application>(pid, activationPolicyOf(pid, windows_));
    }
    std::unique_ptr<platform::RunningApplication> frontmostApplication() override { return nullptr; }

    // The owner and the window that made it the choice.
    std::optional<std::pair<std::int32_t, platform::WindowNumber>> frontmostOwner() {
        Cursor cursor{onScreenWindows(windows_)};
        const auto owner = focusback::frontmostOwner(cursor, *this);
        if (!owner.application || !owner.window) return std::nullopt;
        return std::pair(owner.application->processIdentifier(), *owner.window);
    }

private:
    struct Cursor final : platform::WindowCursor {
        explicit Cursor(std::vector<platform::ListedWindow> windows) : windows(std::move(windows)) {}
        std::optional<platform::ListedWindow> next() override {
            if (at == windows.size()) return std::nullopt;
            return windows[at++];
        }
        std::vector<platform::ListedWindow> windows;
        std::size_t at = 0;
    };
    struct Application final : platform::RunningApplication {
        Application(std::int32_t pid, ActivationPolicy policy) : pid(pid), policy(policy) {}
        std::optional<std::string> bundlePath() const override { return std::nullopt; }
        std::optional<std::string> localizedName() const override { return std::nullopt; }
        std::optional<std::string> bundleIdentifier() const override { return std::nullopt; }
        std::int64_t activationPolicy() const override { return std::int64_t(policy); }
        std::int32_t processIdentifier() const override { return pid; }
        bool activateWithOptions(platform::ActivationOptions, std::optional<platform::WindowNumber>) override {
            return false;
        }
        std::int32_t pid;
        ActivationPolicy policy;
    };
    std::vector<ShellWindow> windows_;
};

TEST(GnomeWindowRulesTest, NormalAndDialogWindowsAreInTheOrdinaryLayer) {
    for (const char* type : {"normal", "dialog", "modal_dialog"}) EXPECT_EQ(windowLayer(window(1, 1, type)), 0) << type;
    for (const char* type :
         {"desktop", "dock", "toolbar", "menu", "utility", "splashscreen", "dropdown_menu", "popup_menu", "tooltip",
          "notification", "combo", "dnd", "override_other", "", "Normal", "a_type_of_tomorrow"})
        EXPECT_NE(windowLayer(window(1, 1, type)), 0) << type;
}

// Front to back, each case puts windows before the one whose owner must be chosen.
TEST(GnomeWindowRulesTest, TheOwnerOfTheFrontmostOrdinaryWindowIsChosen) {
    auto minimised = window(10, 101), elsewhere = window(11, 102), skipTaskbar = window(12, 103);
    minimised.minimized = true;
    elsewhere.onActiveWorkspace = false;
    skipTaskbar.skipTaskbar = true;
    auto transparent = window(13, 104), anonymous = window(14, 0);
    transparent.opacity = 0;
    auto helper = window(15, 7);
    helper.skipTaskbar = true;
    const struct {
        const char* name;
        std::vector<ShellWindow> windows;
        std::optional<std::pair<std::int32_t, platform::WindowNumber>> owner;
    } cases[] = {
        {"nothing on screen", {}, std::nullopt},
        {"one normal window", {window(1, 7)}, {{7, 1}}},
        {"dock, utility and pop-up in front",
         {window(2, 201, "dock"), window(3, 202, "utility"), window(4, 203, "override_other"), window(1, 7)},
         {{7, 1}}},
        {"minimised, elsewhere, skip-taskbar, transparent and unowned windows in front",
         {minimised, elsewhere, skipTaskbar, transparent, anonymous, window(1, 7)},
         {{7, 1}}},
        {"a modal dialog is a dialog", {window(5, 8, "modal_dialog"), window(1, 7)}, {{8, 5}}},
        {"the owner of a utility window only is no regular application",
         {window(3, 202, "utility"), window(6, 202, "dock")},
         std::nullopt},
        {"the desktop is never a candidate", {window(9, 9, "desktop")}, std::nullopt},
        {"a skip-taskbar window counts when its owner has a task bar entry",
         {helper, window(16, 9), window(1, 7)},
         {{7, 15}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Desktop(c.windows).frontmostOwner(), c.owner) << c.name;
}

TEST(GnomeWindowRulesTest, WindowInfoCarriesIdOpacityAndOwner) {
    auto faint = window(0x100000005, 7), anonymous = window(3, 0);
    faint.opacity = 51;
    const auto windows = onScreenWindows({faint, anonymous});
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].number, 0x100000005u);  // Wayland windows' ids pass 32 bits
    const auto info = focusback::windowInfo(windows[0].info);
    ASSERT_TRUE(info);
    EXPECT_DOUBLE_EQ(*focusback::exactDouble(info->at(platform::kWindowAlphaKey)), 0.2);
    EXPECT_EQ(focusback::exactInt32(info->at(platform::kWindowOwnerPidKey)), 7);
    EXPECT_EQ(focusback::windowInfo(windows[1].info)->count(platform::kWindowOwnerPidKey), 0u);
}

TEST(GnomeWindowRulesTest, ActivationTargetIsTheOwnersFrontmostOrdinaryWindow) {
    auto minimised = window(2, 10);
    minimised.minimized = true;
    const std::vector<ShellWindow> windows{window(1, 10, "utility"), minimised,
                                           window(3, 10, "dialog"),  window(4, 10),
                                           window(5, 20, "utility"), window(6, 0)};
    EXPECT_EQ(activationTarget(10, std::nullopt, windows), 3u);
    EXPECT_EQ(activationTarget(20, std::nullopt, windows), 5u);  // no ordinary window: its front-most one
    EXPECT_EQ(activationTarget(30, std::nullopt, windows), std::nullopt);
    EXPECT_EQ(activationTarget(0, std::nullopt, windows), std::nullopt);  // unknown owners are nobody's
    // The window that made the owner the choice, when it is the owner's and on screen.
    EXPECT_EQ(activationTarget(10, 4, windows), 4u);
    EXPECT_EQ(activationTarget(10, 1, windows), 1u);
    EXPECT_EQ(activationTarget(10, 2, windows), 3u);  // minimised meanwhile
    EXPECT_EQ(activationTarget(10, 5, windows), 3u);  // another process's
    EXPECT_EQ(activationTarget(0, 6, windows), std::nullopt);
}

TEST(GnomeWindowRulesTest, OnlyTheCompositorsOwnNameIsTrusted) {
    EXPECT_TRUE(ownerIsCompositor(1200, 1200));
    EXPECT_FALSE(ownerIsCompositor(1300, 1200));  // another process took the name
    EXPECT_FALSE(ownerIsCompositor(std::nullopt, 1200));
    EXPECT_FALSE(ownerIsCompositor(1200, std::nullopt));
    EXPECT_FALSE(ownerIsCompositor(0, 0));
}

}  // namespace
