// SPDX-License-Identifier: MIT
#pragma once
// A JSON source that hands its text out a few bytes at a time, so that every
// token crosses the reader's refills somewhere.
#include <algorithm>
#include <cstddef>
#include <string_view>

#include "sway_json.h"

class TrickleSource final : public platform::sway::JsonSource {
public:
    TrickleSource(std::string_view text, std::size_t step) : text_(text), step_(step) {}
    std::size_t read(char* buffer, std::size_t capacity) override {
        const std::size_t size = std::min({capacity, step_, text_.size()});
        text_.copy(buffer, size);
        text_.remove_prefix(size);
        return size;
    }

private:
    std::string_view text_;
    std::size_t step_;
};
