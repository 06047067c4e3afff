// SPDX-License-Identifier: MIT
#pragma once
// One ordered record of what several fakes were asked, to check the order of
// platform calls across them.
#include <string>
#include <vector>

namespace fakes {

struct Journal {
    std::vector<std::string> events;
    void note(const std::string& event) { events.push_back(event); }
};

inline void note(Journal* journal, const std::string& event) {
    if (journal) journal->note(event);
}

}  // namespace fakes
