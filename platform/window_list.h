#pragma once
// The window server's list of on-screen windows, front to back, each window a
// dictionary of loosely typed values, as the platform hands it over.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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

// The keys the window server uses for a window's layer, opacity and owner.
inline constexpr const char* kCGWindowLayer = "kCGWindowLayer";
inline constexpr const char* kCGWindowAlpha = "kCGWindowAlpha";
inline constexpr const char* kCGWindowOwnerPID = "kCGWindowOwnerPID";

using CGWindowListOption = std::uint32_t;
using CGWindowID = std::uint32_t;
constexpr CGWindowListOption kCGWindowListOptionOnScreenOnly = 1;
constexpr CGWindowListOption kCGWindowListExcludeDesktopElements = 16;
constexpr CGWindowID kCGNullWindowID = 0;

class WindowList {
public:
    virtual ~WindowList() = default;
    // Nothing when the window server cannot be asked.
    virtual std::optional<PlatformValue> copyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow) = 0;
};

}  // namespace platform
