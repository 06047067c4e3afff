// SPDX-License-Identifier: MIT
#pragma once
// The audio hardware interface over a list of capture processes taken from a
// sound server: the system object lists one process object per entry, and
// each process object answers 'piri', 'ppid' and 'pbid' from its entry.
#include <functional>
#include <optional>
#include <vector>

#include "audio_hardware.h"
#include "pulse_capture_model.h"

namespace platform {

// Status codes as Core Audio spells them.
constexpr AudioStatus kUnknownPropertyStatus = AudioStatus(fourCharCode("who?"));
constexpr AudioStatus kBadPropertySizeStatus = AudioStatus(fourCharCode("!siz"));
constexpr AudioStatus kBadObjectStatus = AudioStatus(fourCharCode("!obj"));
constexpr AudioStatus kUnspecifiedStatus = AudioStatus(fourCharCode("what"));

constexpr AudioObjectId kFirstProcessObject = 0x100;

class ProcessObjectTable final : public AudioHardware {
public:
    using Loader = std::function<std::vector<pulse::CaptureProcess>()>;
    // The loader runs once, when the object list is first asked for.
    explicit ProcessObjectTable(Loader loader) : loader_(std::move(loader)) {}

    AudioStatus getPropertyDataSize(AudioObjectId object, const PropertyAddress& address, std::uint32_t qualifierSize,
                                    const void* qualifier, std::uint32_t& dataSize) override;
    AudioStatus getPropertyData(AudioObjectId object, const PropertyAddress& address, std::uint32_t qualifierSize,
                                const void* qualifier, std::uint32_t& dataSize, void* data) override;
    std::string textOf(TextRef text) override;
    void release(TextRef text) override;

private:
    const std::vector<pulse::CaptureProcess>& processes();
    const pulse::CaptureProcess* processFor(AudioObjectId object);

    Loader loader_;
    std::optional<std::vector<pulse::CaptureProcess>> processes_;
};

}  // namespace platform
