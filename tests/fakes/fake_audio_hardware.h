// SPDX-License-Identifier: MIT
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

using platform::AudioObjectId;
using platform::AudioStatus;
using platform::PropertyAddress;

constexpr AudioStatus kFailure = 0x21737A65;  // any non-zero status

class FakeAudioHardware final : public platform::AudioHardware {
public:
    struct Query {
        AudioObjectId object;
        std::uint32_t selector;
        std::uint32_t offered;  // bytes offered; 0 for size queries
        bool sizeQuery;
        bool operator==(const Query&) const = default;
    };

    // The object list: what the size query reports, and what the data query fills.
    AudioStatus listSizeStatus = 0;
    std::uint32_t listSize = 0;
    AudioStatus listDataStatus = 0;
    std::vector<AudioObjectId> listFill;  // written from the start, as far as it goes

    struct Process {
        AudioStatus runningStatus = 0;
        std::uint32_t running = 1;
        AudioStatus pidStatus = 0;
        std::int32_t pid = 0;
        AudioStatus bundleStatus = 0;
        std::optional<std::string> bundleId;  // absent: a null reference
    };
    std::map<AudioObjectId, Process> processes;

    void setList(const std::vector<AudioObjectId>& objects) {
        listSize = std::uint32_t(objects.size() * sizeof(AudioObjectId));
        listFill = objects;
    }

    std::vector<Query> queries;
    std::map<std::string, int> releasesByText;  // release count of each text handed out
    int textsHandedOut = 0;

    AudioStatus getPropertyDataSize(AudioObjectId object, const PropertyAddress& address, std::uint32_t, const void*,
                                    std::uint32_t& dataSize) override {
        checkGlobal(address);
        queries.push_back({object, address.selector, 0, true});
        if (listSizeStatus == 0) dataSize = listSize;
        return listSizeStatus;
    }

    AudioStatus getPropertyData(AudioObjectId object, const PropertyAddress& address, std::uint32_t, const void*,
                                std::uint32_t& dataSize, void* data) override {
        checkGlobal(address);
        queries.push_back({object, address.selector, dataSize, false});
        if (object == platform::kSystemObject) {
            if (listDataStatus != 0) return listDataStatus;
            const std::size_t fits = std::min<std::size_t>(listFill.size(), dataSize / sizeof(AudioObjectId));
            std::memcpy(data, listFill.data(), fits * sizeof(AudioObjectId));
            return 0;
        }
        const Process& p = processes.at(object);
        switch (address.selector) {
            case platform::kProcessIsRunningInputProperty:
                return write(p.runningStatus, p.running, dataSize, data);
            case platform::kProcessPidProperty:
                return write(p.pidStatus, p.pid, dataSize, data);
            case platform::kProcessBundleIdProperty: {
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

    bool queried(AudioObjectId object, std::uint32_t selector) const {
        for (const auto& q : queries)
            if (q.object == object && q.selector == selector) return true;
        return false;
    }

private:
    static void checkGlobal(const PropertyAddress& address) {
        if (address.scope != platform::kScopeGlobal || address.element != 0)
            throw std::logic_error("address not global");
    }
    template <typename Value>
    static AudioStatus write(AudioStatus status, Value value, std::uint32_t& dataSize, void* data) {
        if (dataSize != sizeof(Value)) throw std::logic_error("unexpected size offered");
        if (status == 0) std::memcpy(data, &value, sizeof value);
        return status;
    }
    std::list<std::string> texts_;  // stable addresses for the references handed out
};

}  // namespace fakes
