// SPDX-License-Identifier: MIT
#include "process_object_table.h"

#include <cstring>
#include <string>

#include "utf8_text.h"

namespace platform {
namespace {

bool isGlobal(const PropertyAddress& address) {
    return address.scope == kScopeGlobal && address.element == kElementMain;
}

template <typename Value>
AudioStatus copyOut(const Value& value, std::uint32_t& dataSize, void* data) {
    if (data == nullptr || dataSize < sizeof(Value)) return kBadPropertySizeStatus;
    std::memcpy(data, &value, sizeof(Value));
    dataSize = sizeof(Value);
    return kAudioNoError;
}

std::uint32_t sizeOf(PropertySelector selector) {
    switch (selector) {
        case kProcessIsRunningInputProperty:
            return sizeof(std::uint32_t);
        case kProcessPidProperty:
            return sizeof(std::int32_t);
        case kProcessBundleIdProperty:
            return sizeof(TextRef);
        default:
            return 0;
    }
}

// The app id the server vouches for: a sandbox portal's, under PipeWire.
std::optional<std::string> vouchedAppId(const pulse::CaptureProcess& record) {
    return record.appId && record.appId == record.portalAppId ? record.appId : std::nullopt;
}

}  // namespace

const std::vector<pulse::CaptureProcess>& CaptureRecords::takeOnce(const Take& take) {
    if (!records_) records_ = take();
    return *records_;
}

const pulse::CaptureProcess* CaptureRecords::at(std::size_t index) const {
    if (!records_ || index >= records_->size()) return nullptr;
    return &(*records_)[index];
}

std::optional<xdg::ServerAppId> CaptureRecords::serverAppId(std::int32_t pid) const {
    if (records_)
        for (const pulse::CaptureProcess& record : *records_)
            if (record.pid == pid && record.appId) return xdg::ServerAppId{*record.appId, bool(vouchedAppId(record))};
    return std::nullopt;
}

const pulse::CaptureProcess* ProcessObjectTable::processFor(AudioObjectId object) const {
    // Process objects exist only once the list has been taken.
    if (object < kFirstProcessObject) return nullptr;
    return records_->at(object - kFirstProcessObject);
}

AudioStatus ProcessObjectTable::getPropertyDataSize(AudioObjectId object, const PropertyAddress& address, std::uint32_t,
                                                    const void*, std::uint32_t& dataSize) {
    if (!isGlobal(address)) return kUnknownPropertyStatus;
    if (object == kSystemObject) {
        if (address.selector != kProcessObjectListProperty) return kUnknownPropertyStatus;
        dataSize = std::uint32_t(records_->takeOnce(take_).size() * sizeof(AudioObjectId));
        return kAudioNoError;
    }
    if (!processFor(object)) return kBadObjectStatus;
    const std::uint32_t size = sizeOf(address.selector);
    if (size == 0) return kUnknownPropertyStatus;
    dataSize = size;
    return kAudioNoError;
}

AudioStatus ProcessObjectTable::getPropertyData(AudioObjectId object, const PropertyAddress& address, std::uint32_t,
                                                const void*, std::uint32_t& dataSize, void* data) {
    if (!isGlobal(address)) return kUnknownPropertyStatus;
    if (object == kSystemObject) {
        if (address.selector != kProcessObjectListProperty) return kUnknownPropertyStatus;
        const auto& list = records_->takeOnce(take_);
        const std::uint32_t needed = std::uint32_t(list.size() * sizeof(AudioObjectId));
        if (data == nullptr || dataSize < needed) return kBadPropertySizeStatus;
        auto* objects = static_cast<AudioObjectId*>(data);
        for (std::size_t i = 0; i < list.size(); ++i) objects[i] = kFirstProcessObject + AudioObjectId(i);
        dataSize = needed;
        return kAudioNoError;
    }

    const pulse::CaptureProcess* process = processFor(object);
    if (!process) return kBadObjectStatus;
    switch (address.selector) {
        case kProcessIsRunningInputProperty:
            return copyOut(std::uint32_t(process->runningInput ? 1 : 0), dataSize, data);
        case kProcessPidProperty:
            if (!process->pid) return kUnspecifiedStatus;
            return copyOut(*process->pid, dataSize, data);
        case kProcessBundleIdProperty: {
            if (data == nullptr || dataSize < sizeof(TextRef)) return kBadPropertySizeStatus;
            // A client's own app id is left to the registry, which gives it
            // as the application's id where the entry it names runs the
            // process's program.
            const auto appId = vouchedAppId(*process);
            const TextRef text = appId ? new std::string(*appId) : nullptr;
            return copyOut(text, dataSize, data);
        }
        default:
            return kUnknownPropertyStatus;
    }
}

std::string ProcessObjectTable::textOf(TextRef text) {
    return repairUtf8(*static_cast<const std::string*>(text));
}

void ProcessObjectTable::release(TextRef text) {
    delete static_cast<const std::string*>(text);
}

}  // namespace platform
