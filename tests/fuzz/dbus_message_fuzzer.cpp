// SPDX-License-Identifier: MIT
// Whatever the bus sends: framing, parsing, and the reads the bus backends
// make of a body, which must fail cleanly on anything they do not match.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dbus_message.h"

using namespace platform::dbus;

namespace {

void readAsWindowRecords(const Message& message) {
    BodyReader reader(message);
    if (!reader.enterArray("(tisbbbu)")) return;
    while (reader.nextElement()) {
        if (!reader.enterStruct() || !reader.readUint64() || !reader.readInt32() || !reader.readString() ||
            !reader.readBool() || !reader.readBool() || !reader.readBool() || !reader.readUint32() ||
            !reader.leaveStruct())
            break;
    }
}

// Reads following the signature's own basic types, as far as they go.
void readAsSigned(const Message& message) {
    BodyReader reader(message);
    for (const char code : message.signature) {
        bool read = false;
        switch (code) {
            case 'i': read = reader.readInt32().has_value(); break;
            case 'u': read = reader.readUint32().has_value(); break;
            case 't': read = reader.readUint64().has_value(); break;
            case 'b': read = reader.readBool().has_value(); break;
            case 's': read = reader.readString().has_value(); break;
            default: break;
        }
        if (!read) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t length = 0;
    if (frameMessage(bytes, length) != Framing::complete) {
        if (parseMessage(bytes)) std::abort();  // parsed what does not frame
        return 0;
    }
    if (length > bytes.size()) std::abort();
    const auto message = parseMessage(bytes.substr(0, length));
    if (!message) return 0;
    readAsWindowRecords(*message);
    readAsSigned(*message);
    return 0;
}
