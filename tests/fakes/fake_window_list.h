#pragma once
// A window list that hands back a scripted value, and a builder for windows.
#include <optional>
#include <string>
#include <utility>

#include "journal.h"
#include "window_list.h"

namespace fakes {

using platform::PlatformValue;

inline PlatformValue integer(std::int64_t v) {
    return {v};
}
inline PlatformValue real(double v) {
    return {v};
}
inline PlatformValue text(std::string v) {
    return {std::move(v)};
}

// A window dictionary with the three keys focusback reads, each optional.
inline PlatformValue window(std::optional<PlatformValue> layer, std::optional<PlatformValue> alpha,
                            std::optional<PlatformValue> pid) {
    PlatformValue::Dictionary entries{{text("kCGWindowName"), text("ignored")}};
    if (layer) entries.push_back({text(platform::kWindowLayerKey), *layer});
    if (alpha) entries.push_back({text(platform::kWindowAlphaKey), *alpha});
    if (pid) entries.push_back({text(platform::kWindowOwnerPidKey), *pid});
    return {entries};
}
inline PlatformValue ordinaryWindow(std::int32_t pid) {
    return window(integer(0), real(1.0), integer(pid));
}
inline PlatformValue list(PlatformValue::List windows) {
    return {std::move(windows)};
}

class FakeWindowList final : public platform::WindowList {
public:
    std::optional<PlatformValue> reply = list({});
    int calls = 0;
    platform::WindowListOptions option = 0;
    platform::WindowNumber relativeTo = 99;
    Journal* journal = nullptr;

    std::optional<PlatformValue> copyWindowInfo(platform::WindowListOptions o, platform::WindowNumber r) override {
        ++calls;
        option = o;
        relativeTo = r;
        note(journal, "window list");
        return reply;
    }
};

}  // namespace fakes
