// SPDX-License-Identifier: MIT
#pragma once
// The window server's list of on-screen windows, front to back, each window a
// dictionary of loosely typed values, as the platform hands it over. The list
// is one snapshot, read window by window, so that a source that must ask for
// each window (X11) asks only as far as the reader goes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "running_applications.h"

namespace platform {

struct PlatformEntry;

// A value of the platform's property-list kind. Numbers keep the kind they
// were stored as: integer or floating-point.
struct PlatformValue {
    using List = std::vector<PlatformValue>;
    using Dictionary = std::vector<PlatformEntry>;  // keys of any kind, in the platform's order
    struct Other {};                                // a kind we do not read (data, date, null, ...)

    std::variant<Other, std::int64_t, double, std::string, bool, List, Dictionary> value;
};

struct PlatformEntry {
    PlatformValue key;
    PlatformValue value;
};

// The keys of a window's layer, opacity, owner and number, as text. Their texts are
// the names the window server documents for them (kCGWindowLayer, ...); the
// macOS backend looks each one up by the window server's own key constant.
inline constexpr const char* kWindowLayerKey = "kCGWindowLayer";
inline constexpr const char* kWindowAlphaKey = "kCGWindowAlpha";
inline constexpr const char* kWindowOwnerPidKey = "kCGWindowOwnerPID";
inline constexpr const char* kWindowNumberKey = "kCGWindowNumber";

// The window server's list options and window numbers, with the values it documents.
using WindowListOptions = std::uint32_t;
constexpr WindowListOptions kListOnScreenOnly = 1;
constexpr WindowListOptions kListExcludingDesktop = 16;
constexpr WindowNumber kNoRelativeWindow = 0;

// One window of the snapshot: its info dictionary and, where the platform
// activates windows rather than applications, the window itself.
struct ListedWindow {
    PlatformValue info;
    std::optional<WindowNumber> number;
};

// The snapshot's windows, front to back, one per call; nothing after the last
// one, and nothing from the first window that can no longer be read (the
// window server stopped answering, the run's wait limit passed). Every window
// it delivers comes from the same snapshot.
class WindowCursor {
public:
    virtual ~WindowCursor() = default;
    virtual std::optional<ListedWindow> next() = 0;
};

class WindowList {
public:
    virtual ~WindowList() = default;
    // Null when the window server cannot be asked.
    virtual std::unique_ptr<WindowCursor> copyWindowInfo(WindowListOptions option, WindowNumber relativeToWindow) = 0;
};

// A cursor over windows the platform already holds in full.
class ListedWindowsCursor final : public WindowCursor {
public:
    explicit ListedWindowsCursor(std::vector<ListedWindow> windows) : windows_(std::move(windows)) {}
    std::optional<ListedWindow> next() override;

private:
    std::vector<ListedWindow> windows_;
    std::size_t at_ = 0;
};

// A cursor over a list the platform delivers whole. All or nothing: unless
// the value is a list whose every element is a dictionary with text keys, the
// cursor delivers no window at all.
ListedWindowsCursor wholeListCursor(std::optional<PlatformValue> list);

}  // namespace platform
