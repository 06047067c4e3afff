// SPDX-License-Identifier: MIT
#pragma once
// The audio hardware interface over a list of capture processes taken from a
// sound server: the system object lists one process object per entry, and
// each process object answers 'piri', 'ppid' and 'pbid' from its entry. The
// bundle id it answers is an app id the server vouches for; one that only the
// client states is its own word, and names the process only where the
// application registry finds it true.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio_hardware.h"
#include "pulse_capture_model.h"
#include "xdg_application_rules.h"

namespace platform {

// Status codes as Core Audio spells them.
constexpr AudioStatus kUnknownPropertyStatus = AudioStatus(fourCharCode("who?"));
constexpr AudioStatus kBadPropertySizeStatus = AudioStatus(fourCharCode("!siz"));
constexpr AudioStatus kBadObjectStatus = AudioStatus(fourCharCode("!obj"));
constexpr AudioStatus kUnspecifiedStatus = AudioStatus(fourCharCode("what"));

constexpr AudioObjectId kFirstProcessObject = 0x100;

// One run's capture records, as the sound server gave them: taken once, and
// read both by the process objects and by whatever else names a process from
// them (the application registry, by the app id the server reported).
class CaptureRecords {
public:
    using Take = std::function<std::vector<pulse::CaptureProcess>()>;
    // Runs `take` on the first call only.
    const std::vector<pulse::CaptureProcess>& takeOnce(const Take& take);
    // Null before the records are taken, and past their end.
    const pulse::CaptureProcess* at(std::size_t index) const;
    // The app id of the first record of `pid` that has one, and whether the
    // server vouches for it; none before the records are taken.
    std::optional<xdg::ServerAppId> serverAppId(std::int32_t pid) const;

private:
    std::optional<std::vector<pulse::CaptureProcess>> records_;
};

class ProcessObjectTable final : public AudioHardware {
public:
    // `take` fills `records` when the object list is first asked for.
    ProcessObjectTable(std::shared_ptr<CaptureRecords> records, CaptureRecords::Take take)
        : records_(std::move(records)), take_(std::move(take)) {}

    AudioStatus getPropertyDataSize(AudioObjectId object, const PropertyAddress& address, std::uint32_t qualifierSize,
                                    const void* qualifier, std::uint32_t& dataSize) override;
    AudioStatus getPropertyData(AudioObjectId object, const PropertyAddress& address, std::uint32_t qualifierSize,
                                const void* qualifier, std::uint32_t& dataSize, void* data) override;
    std::string textOf(TextRef text) override;
    void release(TextRef text) override;

private:
    const pulse::CaptureProcess* processFor(AudioObjectId object) const;

    std::shared_ptr<CaptureRecords> records_;
    CaptureRecords::Take take_;
};

}  // namespace platform
