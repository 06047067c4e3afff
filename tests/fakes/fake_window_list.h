// SPDX-License-Identifier: MIT
#pragma once
// A window list that hands back a scripted value, and a builder for windows.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// Delivers the scripted list through the all-or-nothing cursor, counting how
// far the reader went; `numbers[i]` is the i-th window's number, when given.
class FakeWindowList final : public platform::WindowList {
public:
    std::optional<PlatformValue> reply = list({});  // none: the window server cannot be asked
    std::vector<platform::WindowNumber> numbers;
    int calls = 0;
    int delivered = 0;
    platform::WindowListOptions option = 0;
    platform::WindowNumber relativeTo = 99;
    Journal* journal = nullptr;

    std::unique_ptr<platform::WindowCursor> copyWindowInfo(platform::WindowListOptions o,
                                                           platform::WindowNumber r) override {
        ++calls;
        option = o;
        relativeTo = r;
        note(journal, "window list");
        if (!reply) return nullptr;
        return std::make_unique<Cursor>(*this, platform::wholeListCursor(reply));
    }

private:
    class Cursor final : public platform::WindowCursor {
    public:
        Cursor(FakeWindowList& owner, platform::ListedWindowsCursor whole) : owner_(owner), whole_(std::move(whole)) {}
        std::optional<platform::ListedWindow> next() override {
            auto window = whole_.next();
            if (!window) return std::nullopt;
            const auto index = std::size_t(owner_.delivered++);
            if (index < owner_.numbers.size()) window->number = owner_.numbers[index];
            return window;
        }

    private:
        FakeWindowList& owner_;
        platform::ListedWindowsCursor whole_;
    };
};

}  // namespace fakes
