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

// The keys of a window's layer, opacity and owner, as text. Their texts are
// the names the window server documents for them (kCGWindowLayer, ...); the
// macOS backend looks each one up by the window server's own key constant.
inline constexpr const char* kWindowLayerKey = "kCGWindowLayer";
inline constexpr const char* kWindowAlphaKey = "kCGWindowAlpha";
inline constexpr const char* kWindowOwnerPidKey = "kCGWindowOwnerPID";

// The window server's list options and window numbers, with the values it documents.
using WindowListOptions = std::uint32_t;
using WindowNumber = std::uint32_t;
constexpr WindowListOptions kListOnScreenOnly = 1;
constexpr WindowListOptions kListExcludingDesktop = 16;
constexpr WindowNumber kNoRelativeWindow = 0;

class WindowList {
public:
    virtual ~WindowList() = default;
    // Nothing when the window server cannot be asked.
    virtual std::optional<PlatformValue> copyWindowInfo(WindowListOptions option, WindowNumber relativeToWindow) = 0;
};

}  // namespace platform
