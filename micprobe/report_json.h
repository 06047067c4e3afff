// SPDX-License-Identifier: MIT
#pragma once
// The report: one compact JSON array of process objects on one line.
#include <string>
#include <vector>

#include "input_process.h"

namespace micprobe {

// Compact JSON; every "/" is written as "\/", other non-ASCII text as raw UTF-8.
std::string encodeReport(const std::vector<InputProcess>& processes);

// The whole of standard output: the encoded array, or "[]" when the
// encoding is not well-formed UTF-8, and one line feed.
std::string reportText(const std::vector<InputProcess>& processes);

}  // namespace micprobe
