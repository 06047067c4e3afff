// SPDX-License-Identifier: MIT
#include "dbus_message.h"

#include <array>

namespace platform::dbus {
namespace {

constexpr std::size_t kFixedHeader = 16;

// The header fields' codes.
namespace field {
constexpr std::uint8_t kPath = 1, kInterface = 2, kMember = 3, kErrorName = 4, kReplySerial = 5, kDestination = 6,
                       kSender = 7, kSignature = 8;
}  // namespace field

// A header field we know: its code, its one type, and the text it fills
// (none for the reply serial, a number).
struct KnownField {
    std::uint8_t code;
    char type;
    std::string Message::*text;
};
constexpr KnownField kKnownFields[] = {
    {field::kPath, 'o', &Message::path},     {field::kInterface, 's', &Message::interface},
    {field::kMember, 's', &Message::member}, {field::kErrorName, 's', &Message::errorName},
    {field::kReplySerial, 'u', nullptr},     {field::kDestination, 's', &Message::destination},
    {field::kSender, 's', &Message::sender}, {field::kSignature, 'g', &Message::signature},
};

const KnownField* knownField(std::uint8_t code) {
    for (const KnownField& known : kKnownFields)
        if (known.code == code) return &known;
    return nullptr;
}

std::size_t roundUp(std::size_t value, std::size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

std::uint64_t load(const char* bytes, std::size_t size, bool bigEndian) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = std::uint8_t(bytes[bigEndian ? i : size - 1 - i]);
        value = value << 8 | byte;
    }
    return value;
}

void pad(std::string& out, std::size_t alignment) {
    out.resize(roundUp(out.size(), alignment), '\0');
}

void putUint32(std::string& out, std::uint32_t value) {
    pad(out, 4);
    for (int i = 0; i < 4; ++i) out.push_back(char(value >> (8 * i)));
}

void putString(std::string& out, std::string_view text) {
    putUint32(out, std::uint32_t(text.size()));
    out.append(text);
    out.push_back('\0');
}

void putSignature(std::string& out, std::string_view signature) {
    out.push_back(char(signature.size()));
    out.append(signature);
    out.push_back('\0');
}

// The alignment of a value whose type code is `code` (0 for a code we do not know).
std::size_t alignmentOf(char code) {
    switch (code) {
        case 'y': case 'g': return 1;
        case 'n': case 'q': return 2;
        case 'b': case 'i': case 'u': case 'h': case 's': case 'o': case 'a': return 4;
        case 'x': case 't': case 'd': case '(': case '{': return 8;
        default: return 0;
    }
}

// A read position in a message's header fields, alignment counted from the
// start of the message.
struct HeaderCursor {
    std::string_view bytes;
    std::size_t position;
    std::size_t end;
    bool bigEndian;

    bool align(std::size_t alignment) {
        const std::size_t next = roundUp(position, alignment);
        if (next > end) return false;
        for (; position < next; ++position)
            if (bytes[position] != '\0') return false;
        return true;
    }
    std::optional<std::uint64_t> fixed(std::size_t size) {
        if (!align(size) || end - position < size) return std::nullopt;
        const auto value = load(bytes.data() + position, size, bigEndian);
        position += size;
        return value;
    }
    // A string (`lengthSize` 4) or a signature (1): its bytes, a NUL after them, none inside.
    std::optional<std::string> text(std::size_t lengthSize) {
        const auto length = fixed(lengthSize);
        if (!length || end - position <= *length) return std::nullopt;
        const std::string_view value = bytes.substr(position, std::size_t(*length));
        if (bytes[position + *length] != '\0' || value.find('\0') != std::string_view::npos) return std::nullopt;
        position += std::size_t(*length) + 1;
        return std::string(value);
    }
};

// One header field of type `type`, read into `message` when we know its code;
// another field is skipped when it is of a basic type, and ends the message
// otherwise.
bool readHeaderField(HeaderCursor& cursor, std::uint8_t code, char type, Message& message) {
    const KnownField* const known = knownField(code);
    if (known && known->type != type) return false;
    if (type == 's' || type == 'o' || type == 'g') {
        auto value = cursor.text(type == 'g' ? 1 : 4);
        if (!value) return false;
        if (known) message.*(known->text) = std::move(*value);
        return true;
    }
    const std::size_t alignment = alignmentOf(type);
    if (alignment == 0 || type == 'a' || type == '(' || type == '{') return false;
    const auto value = cursor.fixed(alignment);
    if (!value) return false;
    if (type == 'b' && *value > 1) return false;
    if (code == field::kReplySerial) message.replySerial = std::uint32_t(*value);
    return true;
}

// The array of header fields, each a code and a variant of one basic type,
// each code at most once.
bool readHeaderFields(HeaderCursor& cursor, Message& message) {
    std::array<bool, 256> seen{};
    while (cursor.position < cursor.end) {
        if (!cursor.align(8) || cursor.position == cursor.end) return false;
        const auto code = std::uint8_t(cursor.bytes[cursor.position++]);
        const auto type = cursor.text(1);
        if (!type || type->size() != 1 || seen[code]) return false;
        seen[code] = true;
        if (!readHeaderField(cursor, code, (*type)[0], message)) return false;
    }
    return true;
}

// The fields each type of message must have; a later protocol's types need none.
bool hasRequiredFields(const Message& message) {
    switch (MessageType(message.type)) {
        case MessageType::methodCall:
            return !message.path.empty() && !message.member.empty();
        case MessageType::methodReturn:
            return message.replySerial.has_value();
        case MessageType::error:
            return message.replySerial && !message.errorName.empty();
        case MessageType::signal:
            return !message.path.empty() && !message.interface.empty() && !message.member.empty();
    }
    return true;
}

}  // namespace

BodyWriter& BodyWriter::string(std::string_view text) {
    putString(bytes_, text);
    signature_ += 's';
    return *this;
}

BodyWriter& BodyWriter::uint64(std::uint64_t value) {
    pad(bytes_, 8);
    for (int i = 0; i < 8; ++i) bytes_.push_back(char(value >> (8 * i)));
    signature_ += 't';
    return *this;
}

std::string encode(const Message& header, const BodyWriter& body) {
    std::string out{'l', char(header.type), char(header.flags), 1};
    putUint32(out, std::uint32_t(body.bytes().size()));
    putUint32(out, header.serial);
    putUint32(out, 0);  // the fields' length, once they are written
    const auto field = [&](std::uint8_t code, char type) {
        pad(out, 8);
        out.push_back(char(code));
        putSignature(out, std::string_view(&type, 1));
    };
    const auto stringField = [&](std::uint8_t code, char type, const std::string& value) {
        if (value.empty()) return;
        field(code, type);
        putString(out, value);
    };
    stringField(field::kPath, 'o', header.path);
    stringField(field::kInterface, 's', header.interface);
    stringField(field::kMember, 's', header.member);
    stringField(field::kErrorName, 's', header.errorName);
    if (header.replySerial) {
        field(field::kReplySerial, 'u');
        putUint32(out, *header.replySerial);
    }
    stringField(field::kDestination, 's', header.destination);
    stringField(field::kSender, 's', header.sender);  // the bus's to set: ours stay empty
    if (!body.signature().empty()) {
        field(field::kSignature, 'g');
        putSignature(out, body.signature());
    }
    const auto fields = std::uint32_t(out.size() - kFixedHeader);
    for (int i = 0; i < 4; ++i) out[12 + i] = char(fields >> (8 * i));
    pad(out, 8);
    out += body.bytes();
    return out;
}

Framing frameMessage(std::string_view bytes, std::size_t& size) {
    if (bytes.size() < kFixedHeader) return Framing::incomplete;
    if ((bytes[0] != 'l' && bytes[0] != 'B') || bytes[3] != 1) return Framing::malformed;
    const bool big = bytes[0] == 'B';
    const std::uint64_t body = load(bytes.data() + 4, 4, big);
    const std::uint64_t fields = load(bytes.data() + 12, 4, big);
    const std::uint64_t total = kFixedHeader + roundUp(std::size_t(fields), 8) + body;
    if (fields > kMaxMessageSize || body > kMaxMessageSize || total > kMaxMessageSize) return Framing::malformed;
    if (bytes.size() < total) return Framing::incomplete;
    size = std::size_t(total);
    return Framing::complete;
}

std::optional<Message> parseMessage(std::string_view bytes) {
    std::size_t size = 0;
    if (frameMessage(bytes, size) != Framing::complete || size != bytes.size()) return std::nullopt;
    Message message;
    message.bigEndian = bytes[0] == 'B';
    message.type = std::uint8_t(bytes[1]);
    message.flags = std::uint8_t(bytes[2]);
    message.serial = std::uint32_t(load(bytes.data() + 8, 4, message.bigEndian));
    if (message.serial == 0) return std::nullopt;
    const auto fields = std::size_t(load(bytes.data() + 12, 4, message.bigEndian));
    HeaderCursor cursor{bytes, kFixedHeader, kFixedHeader + fields, message.bigEndian};
    if (!readHeaderFields(cursor, message)) return std::nullopt;
    // The padding to the body, then the body.
    cursor.end = roundUp(cursor.end, 8);
    if (!cursor.align(8)) return std::nullopt;
    message.body = std::string(bytes.substr(cursor.position));
    if (message.signature.empty() && !message.body.empty()) return std::nullopt;
    if (!hasRequiredFields(message)) return std::nullopt;
    return message;
}

BodyReader::BodyReader(const Message& message)
    : signature_(message.signature), body_(message.body), bigEndian_(message.bigEndian) {}

bool BodyReader::fail() {
    failed_ = true;
    return false;
}

std::size_t BodyReader::limit() const {
    return frames_.empty() ? body_.size() : frames_.back().end;
}

bool BodyReader::take(char code) {
    if (failed_ || next_ >= signature_.size() || signature_[next_] != code) return fail();
    if (!frames_.empty() && next_ >= frames_.back().elementEnd) return fail();
    ++next_;
    return true;
}

bool BodyReader::align(std::size_t alignment) {
    const std::size_t next = roundUp(position_, alignment);
    if (next > limit()) return fail();
    for (; position_ < next; ++position_)
        if (body_[position_] != '\0') return fail();
    return true;
}

const char* BodyReader::fixed(char code, std::size_t size) {
    if (!take(code) || !align(size) || limit() - position_ < size) {
        fail();
        return nullptr;
    }
    const char* at = body_.data() + position_;
    position_ += size;
    return at;
}

std::optional<std::int32_t> BodyReader::readInt32() {
    const char* at = fixed('i', 4);
    if (!at) return std::nullopt;
    return std::int32_t(std::uint32_t(load(at, 4, bigEndian_)));
}

std::optional<std::uint32_t> BodyReader::readUint32() {
    const char* at = fixed('u', 4);
    if (!at) return std::nullopt;
    return std::uint32_t(load(at, 4, bigEndian_));
}

std::optional<std::uint64_t> BodyReader::readUint64() {
    const char* at = fixed('t', 8);
    if (!at) return std::nullopt;
    return load(at, 8, bigEndian_);
}

std::optional<bool> BodyReader::readBool() {
    const char* at = fixed('b', 4);
    if (!at) return std::nullopt;
    const auto value = load(at, 4, bigEndian_);
    if (value > 1) {
        fail();
        return std::nullopt;
    }
    return value == 1;
}

std::optional<std::string> BodyReader::readString() {
    const char* at = fixed('s', 4);
    if (!at) return std::nullopt;
    const auto length = load(at, 4, bigEndian_);
    if (limit() - position_ <= length) {
        fail();
        return std::nullopt;
    }
    const std::string_view value = body_.substr(position_, std::size_t(length));
    if (body_[position_ + length] != '\0' || value.find('\0') != std::string_view::npos) {
        fail();
        return std::nullopt;
    }
    position_ += std::size_t(length) + 1;
    return std::string(value);
}

bool BodyReader::enterArray(std::string_view element) {
    if (element.empty() || !take('a')) return fail();
    const std::size_t start = next_;
    if (signature_.substr(start, element.size()) != element) return fail();
    const std::size_t end = start + element.size();
    if (!frames_.empty() && end > frames_.back().elementEnd) return fail();
    if (!align(4) || limit() - position_ < 4) return fail();
    const auto length = load(body_.data() + position_, 4, bigEndian_);
    position_ += 4;
    // The padding to the first element is not counted in the length.
    const std::size_t alignment = alignmentOf(element[0]);
    if (alignment == 0 || !align(alignment) || limit() - position_ < length) return fail();
    frames_.push_back({start, end, position_ + std::size_t(length), false});
    return true;
}

bool BodyReader::nextElement() {
    if (failed_ || frames_.empty()) return fail();
    Frame& frame = frames_.back();
    if (frame.started && next_ != frame.elementEnd) return fail();
    if (position_ == frame.end) {
        next_ = frame.elementEnd;
        frames_.pop_back();
        return false;
    }
    frame.started = true;
    next_ = frame.elementStart;
    return true;
}

bool BodyReader::enterStruct() {
    return take('(') && align(8);
}

bool BodyReader::leaveStruct() {
    return take(')');
}

}  // namespace platform::dbus
