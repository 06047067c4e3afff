// SPDX-License-Identifier: MIT
#pragma once
// The names in an open folder, read with getdents64 itself. opendir would
// open the folder again, ask its kind and set its flags: for the small
// folders listed in a run (PATH's, a process's fds), that is most of the cost.
#include <functional>
#include <string_view>

namespace platform {

// Calls `visit` with each name but "." and "..", and its d_type (DT_UNKNOWN
// where the file system does not tell). Reads from the folder's current
// offset, so a folder is listed once a descriptor. False when the listing
// fails part way: then what was visited is not the whole folder.
bool listFolder(int folder, const std::function<void(std::string_view name, unsigned char type)>& visit);

}  // namespace platform
