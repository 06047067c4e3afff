// SPDX-License-Identifier: MIT
#include "window_list.h"

namespace platform {
namespace {

bool isDictionaryWithTextKeys(const PlatformValue& value) {
    const auto* dictionary = std::get_if<PlatformValue::Dictionary>(&value.value);
    if (!dictionary) return false;
    for (const PlatformEntry& entry : *dictionary)
        if (!std::holds_alternative<std::string>(entry.key.value)) return false;
    return true;
}

}  // namespace

std::optional<ListedWindow> ListedWindowsCursor::next() {
    if (at_ >= windows_.size()) return std::nullopt;
    return std::move(windows_[at_++]);
}

ListedWindowsCursor wholeListCursor(std::optional<PlatformValue> list) {
    std::vector<ListedWindow> windows;
    auto* elements = list ? std::get_if<PlatformValue::List>(&list->value) : nullptr;
    if (!elements) return ListedWindowsCursor(std::move(windows));
    for (const PlatformValue& element : *elements)
        if (!isDictionaryWithTextKeys(element)) return ListedWindowsCursor(std::move(windows));
    windows.reserve(elements->size());
    for (PlatformValue& element : *elements) windows.push_back({std::move(element), std::nullopt});
    return ListedWindowsCursor(std::move(windows));
}

}  // namespace platform
