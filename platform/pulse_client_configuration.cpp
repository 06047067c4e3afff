// SPDX-License-Identifier: MIT
#include "pulse_client_configuration.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace platform::pulse {
namespace {

constexpr const char* kConfigurationVariable = "PULSE_CLIENTCONFIG";
constexpr std::string_view kListingConfiguration = "enable-shm = no\n";

}  // namespace

// The file lives in memory only; the library opens it by its /proc name.
ListingClientConfiguration::ListingClientConfiguration() {
    const int file = memfd_create("pulse-client.conf", MFD_CLOEXEC);
    if (file < 0) return;
    if (write(file, kListingConfiguration.data(), kListingConfiguration.size()) !=
        ssize_t(kListingConfiguration.size())) {
        close(file);
        return;
    }
    file_ = file;
    if (const char* previous = std::getenv(kConfigurationVariable)) previous_ = previous;
    setenv(kConfigurationVariable, ("/proc/self/fd/" + std::to_string(file_)).c_str(), 1);
}

ListingClientConfiguration::~ListingClientConfiguration() {
    if (file_ < 0) return;
    if (previous_)
        setenv(kConfigurationVariable, previous_->c_str(), 1);
    else
        unsetenv(kConfigurationVariable);
    close(file_);
}

}  // namespace platform::pulse
