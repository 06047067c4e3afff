// SPDX-License-Identifier: MIT
#pragma once
// D-Bus messages as bytes: the few that the bus backends write (method calls
// and returns with string and uint64 arguments, errors without a body), and
// a parser of whatever the bus sends, every length checked against the bytes
// there are. Portable: no socket here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dbus {

enum class MessageType : std::uint8_t { methodCall = 1, methodReturn = 2, error = 3, signal = 4 };
constexpr std::uint8_t kNoReplyExpected = 0x1;

// Far below the protocol's own 128 MiB: nothing we ask for comes near it.
constexpr std::size_t kMaxMessageSize = 1u << 20;

// One message, as read or as to be written.
struct Message {
    std::uint8_t type = 0;  // a MessageType, or one of a later protocol (ignored)
    std::uint8_t flags = 0;
    std::uint32_t serial = 0;
    bool bigEndian = false;
    std::string path, interface, member, errorName, destination, sender, signature;
    std::optional<std::uint32_t> replySerial;
    std::string body;

    bool is(MessageType t) const { return type == std::uint8_t(t); }
    bool expectsReply() const { return (flags & kNoReplyExpected) == 0; }
};

// The arguments of a message we write, little-endian.
class BodyWriter {
public:
    BodyWriter& string(std::string_view text);
    BodyWriter& uint64(std::uint64_t value);
    const std::string& signature() const { return signature_; }
    const std::string& bytes() const { return bytes_; }

private:
    std::string signature_, bytes_;
};

// The message's bytes, little-endian, with `body` as its arguments.
std::string encode(const Message& header, const BodyWriter& body = {});

enum class Framing { incomplete, complete, malformed };
// Whether `bytes` start with a whole message, and its size when they do
// (from the fixed header: 16 bytes are enough to tell).
Framing frameMessage(std::string_view bytes, std::size_t& size);

// One whole message, or nothing when any part of it is malformed.
std::optional<Message> parseMessage(std::string_view bytes);

// Typed reads of a message's arguments in the order of its signature. A read
// of another type, past the end, or of a malformed value fails, and so does
// every read after it.
class BodyReader {
public:
    explicit BodyReader(const Message& message);
    std::optional<std::int32_t> readInt32();
    std::optional<std::uint32_t> readUint32();
    std::optional<std::uint64_t> readUint64();
    std::optional<bool> readBool();
    std::optional<std::string> readString();
    // An array of the one complete type `element` ("(tisbbbu)"); then
    // nextElement() before each element, false after the last (or on a
    // failure), which leaves the array.
    bool enterArray(std::string_view element);
    bool nextElement();
    bool enterStruct();
    bool leaveStruct();
    bool failed() const { return failed_; }
    // Every argument read, none failed.
    bool atEnd() const { return !failed_ && frames_.empty() && next_ == signature_.size(); }

private:
    struct Frame {
        std::size_t elementStart, elementEnd, end;
        bool started;
    };
    bool fail();
    bool take(char code);
    bool align(std::size_t alignment);
    const char* fixed(char code, std::size_t size);
    std::size_t limit() const;
    std::string_view signature_, body_;
    bool bigEndian_;
    std::size_t next_ = 0, position_ = 0;
    bool failed_ = false;
    std::vector<Frame> frames_;
};

}  // namespace platform::dbus
