// SPDX-License-Identifier: MIT
#pragma once
// The names in an open folder, read with getdents64 itself. opendir would
// open the folder again, ask its kind and set its flags: for the small
// folders listed in a run (PATH's, a process's fds), that is most of the cost.
#include <functional>
#include <string_view>

namespace platform {

// How a listing knows it has seen the whole folder.
enum class ListingEnd {
    // A read that returns nothing: so on every file system.
    emptyRead,
    // A read that left room for another name: procfs fills each read for as
    // long as names fit, so there the read that an empty one would follow is
    // saved. The kernel also ends a read early for a signal that is pending
    // (a stop, say), so only a listing whose reader may miss names uses it.
    shortRead,
};

// Calls `visit` with each name but "." and "..", and its d_type (DT_UNKNOWN
// where the file system does not tell). Reads from the folder's current
// offset, so a folder is listed once a descriptor. False when the listing
// fails part way: then what was visited is not the whole folder.
bool listFolder(int folder, const std::function<void(std::string_view name, unsigned char type)>& visit,
                ListingEnd end = ListingEnd::emptyRead);

}  // namespace platform
