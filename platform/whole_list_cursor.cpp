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

WholeListCursor::WholeListCursor(std::optional<PlatformValue> list) {
    if (!list) return;
    auto* elements = std::get_if<PlatformValue::List>(&list->value);
    if (!elements) return;
    for (const PlatformValue& element : *elements)
        if (!isDictionaryWithTextKeys(element)) return;
    windows_ = std::move(*elements);
}

std::optional<ListedWindow> WholeListCursor::next() {
    if (at_ >= windows_.size()) return std::nullopt;
    return ListedWindow{std::move(windows_[at_++]), std::nullopt};
}

}  // namespace platform
