#pragma once
// A scriptable audio hardware layer that records every query made of it.
#include <algorithm>
#include <cstring>
#include <list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "audio_hardware.h"

namespace fakes {

using platform::AudioObjectID;
using platform::AudioObjectPropertyAddress;
using platform::OSStatus;

constexpr OSStatus kFailure = 0x21737A65;  // any non-zero status

class FakeAudioHardware final : public platform::AudioHardware {
public:
    struct Query {
        AudioObjectID object;
        std::uint32_t selector;
        std::uint32_t offered;  // bytes offered; 0 for size queries
        bool sizeQuery;
        bool operator==(const Query&) const = default;
    };

    // The object list: what the size query reports, and what the data query fills.
    OSStatus listSizeStatus = 0;
    std::uint32_t listSize = 0;
    OSStatus listDataStatus = 0;
    std::vector<AudioObjectID> listFill;  // written from the start, as far as it goes

    struct Process {
        OSStatus runningStatus = 0;
        std::uint32_t running = 1;
        OSStatus pidStatus = 0;
        std::int32_t pid = 0;
        OSStatus bundleStatus = 0;
        std::optional<std::string> bundleId;  // absent: a null reference
    };
    std::map<AudioObjectID, Process> processes;

    void setList(const std::vector<AudioObjectID>& objects) {
        listSize = std::uint32_t(objects.size() * sizeof(AudioObjectID));
        listFill = objects;
    }

    std::vector<Query> queries;
    std::map<std::string, int> releasesByText;  // release count of each text handed out
    int textsHandedOut = 0;

    OSStatus getPropertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress& address, std::uint32_t,
                                 const void*, std::uint32_t& dataSize) override {
        checkGlobal(address);
        queries.push_back({object, address.selector, 0, true});
        if (listSizeStatus == 0) dataSize = listSize;
        return listSizeStatus;
    }

    OSStatus getPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address, std::uint32_t,
                             const void*, std::uint32_t& dataSize, void* data) override {
        checkGlobal(address);
        queries.push_back({object, address.selector, dataSize, false});
        if (object == platform::kAudioObjectSystemObject) {
            if (listDataStatus != 0) return listDataStatus;
            const std::size_t fits = std::min<std::size_t>(listFill.size(), dataSize / sizeof(AudioObjectID));
            std::memcpy(data, listFill.data(), fits * sizeof(AudioObjectID));
            return 0;
        }
        const Process& p = processes.at(object);
        switch (address.selector) {
            case platform::kAudioProcessPropertyIsRunningInput:
                return write(p.runningStatus, p.running, dataSize, data);
            case platform::kAudioProcessPropertyPID:
                return write(p.pidStatus, p.pid, dataSize, data);
            case platform::kAudioProcessPropertyBundleID: {
                if (p.bundleStatus != 0 || !p.bundleId) return p.bundleStatus;
                ++textsHandedOut;
                texts_.push_back(*p.bundleId);
                return write(0, static_cast<platform::TextRef>(&texts_.back()), dataSize, data);
            }
        }
        return kFailure;
    }

    std::string textOf(platform::TextRef text) override { return *static_cast<const std::string*>(text); }
    void release(platform::TextRef text) override { ++releasesByText[*static_cast<const std::string*>(text)]; }

    bool queried(AudioObjectID object, std::uint32_t selector) const {
        for (const auto& q : queries)
            if (q.object == object && q.selector == selector) return true;
        return false;
    }

private:
    static void checkGlobal(const AudioObjectPropertyAddress& address) {
        if (address.scope != platform::kAudioObjectPropertyScopeGlobal || address.element != 0)
            throw std::logic_error("address not global");
    }
    template <typename Value>
    static OSStatus write(OSStatus status, Value value, std::uint32_t& dataSize, void* data) {
        if (dataSize != sizeof(Value)) throw std::logic_error("unexpected size offered");
        if (status == 0) std::memcpy(data, &value, sizeof value);
        return status;
    }
    std::list<std::string> texts_;  // stable addresses for the references handed out
};

}  // namespace fakes
