// SPDX-License-Identifier: MIT
#pragma once
// One process that is capturing audio input, as the report lists it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace micprobe {

class InputProcess {
public:
    // The member names of the JSON object, in the order they are written.
    enum class CodingKeys { pid, bundleId, name, path };

    InputProcess(std::int32_t pid, std::optional<std::string> bundleId, std::optional<std::string> name,
                 std::optional<std::string> path)
        : pid_(pid), bundleId_(std::move(bundleId)), name_(std::move(name)), path_(std::move(path)) {}

    std::int32_t pid() const { return pid_; }
    const std::optional<std::string>& bundleId() const { return bundleId_; }
    const std::optional<std::string>& name() const { return name_; }
    const std::optional<std::string>& path() const { return path_; }

    static constexpr std::string_view keyText(CodingKeys key) {
        constexpr std::array<std::string_view, 4> texts{"pid", "bundleId", "name", "path"};
        return texts[static_cast<std::size_t>(key)];
    }

private:
    std::int32_t pid_;
    std::optional<std::string> bundleId_;
    std::optional<std::string> name_;
    std::optional<std::string> path_;
};

}  // namespace micprobe
