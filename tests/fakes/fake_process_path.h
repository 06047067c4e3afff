// SPDX-License-Identifier: MIT
#pragma once
// Executable paths by pid, as raw bytes; a pid without an entry fails.
#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "process_path.h"

namespace fakes {

class FakeProcessPath final : public platform::ProcessPath {
public:
    std::map<std::int32_t, std::string> paths;
    bool leaveNoZeroByte = false;  // fill the whole buffer, as no kernel should
    std::vector<std::int32_t> calls;

    int pidPath(std::int32_t pid, char* buffer, std::uint32_t bufferSize) override {
        calls.push_back(pid);
        if (bufferSize != platform::kProcessPathBufferSize) throw std::logic_error("unexpected buffer size");
        if (std::any_of(buffer, buffer + bufferSize, [](char c) { return c != 0; }))
            throw std::logic_error("buffer not zeroed");
        const auto found = paths.find(pid);
        if (found == paths.end()) return 0;
        if (leaveNoZeroByte) {
            std::fill(buffer, buffer + bufferSize, 'x');
            return int(bufferSize);
        }
        if (found->second.size() >= bufferSize) return 0;
        std::copy(found->second.begin(), found->second.end(), buffer);
        return int(found->second.size());
    }
};

}  // namespace fakes
