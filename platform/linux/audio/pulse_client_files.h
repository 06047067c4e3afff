// SPDX-License-Identifier: MIT
#pragma once
// This system's files as the rules for finding the sound server read them:
// read-only, never following a name into a fifo or a device, so that no
// file there can hold a run up.
#include <string>
#include <vector>

#include "pulse_client_config.h"
#include "pulse_server_address.h"

namespace platform::pulse {

class SystemFileProbe final : public FileProbe {
public:
    std::optional<std::uint64_t> regularFileSize(const std::string& path) const override;
};

// A client.conf file: its text when it is a regular file; a folder reads as
// empty, as the library's reading of one fails at once; anything else there
// is unreadable.
ConfigFileText readConfigFile(const std::string& path);

// The names ending in ".conf" in `folder`, in byte order.
std::vector<std::string> configFolderFiles(const std::string& folder);

}  // namespace platform::pulse
