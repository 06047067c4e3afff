// SPDX-License-Identifier: MIT
#include "dbus_message.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace platform::dbus;

// Bytes of a message laid out by hand, in either byte order; alignment is
// counted from `base` (16 for header fields, which follow the fixed header).
struct Bytes {
    bool big = false;
    std::size_t base = 0;
    std::string s;
    Bytes& pad(std::size_t n, char fill = '\0') {
        while ((base + s.size()) % n) s.push_back(fill);
        return *this;
    }
    Bytes& u8(std::uint8_t v) {
        s.push_back(char(v));
        return *this;
    }
    Bytes& n(std::uint64_t v, std::size_t size) {
        pad(size);
        for (std::size_t i = 0; i < size; ++i) s.push_back(char(v >> (8 * (big ? size - 1 - i : i))));
        return *this;
    }
    Bytes& u32(std::uint32_t v) { return n(v, 4); }
    Bytes& u64(std::uint64_t v) { return n(v, 8); }
    Bytes& str(std::string_view v) {
        u32(std::uint32_t(v.size()));
        s.append(v);
        return u8(0);
    }
    Bytes& sig(std::string_view v) {
        u8(std::uint8_t(v.size()));
        s.append(v);
        return u8(0);
    }
    // One header field of a basic type.
    Bytes& field(std::uint8_t code, char type) {
        pad(8);
        u8(code);
        return sig(std::string_view(&type, 1));
    }
};

Bytes fields(bool big = false) {
    return Bytes{big, 16, {}};
}

std::string message(const Bytes& header, const std::string& body, std::uint8_t type = 2, std::uint32_t serial = 7) {
    Bytes out{header.big, 0, {}};
    out.u8(header.big ? 'B' : 'l').u8(type).u8(0).u8(1);
    out.u32(std::uint32_t(body.size())).u32(serial).u32(std::uint32_t(header.s.size()));
    out.s += header.s;
    out.pad(8);
    out.s += body;
    return out.s;
}

// A method return for call 3, with the body of signature `signature`.
std::string returnOf(const std::string& signature, const std::string& body, bool big = false) {
    Bytes header = fields(big);
    header.field(5, 'u').u32(3);
    if (!signature.empty()) header.field(8, 'g').sig(signature);
    return message(header, body);
}

// GNOME's window records: (tisbbbu).
std::string windowRecords(std::uint32_t opacity) {
    Bytes records{};
    records.pad(8).u64(42).u32(std::uint32_t(-5)).str("normal").u32(0).u32(1).u32(0).u32(opacity);
    records.pad(8).u64(43).u32(7).str("dock").u32(1).u32(0).u32(1).u32(255);
    Bytes body{};
    body.u32(std::uint32_t(records.s.size())).pad(8);
    body.s += records.s;
    return body.s;
}

TEST(DbusMessageTest, WrittenMethodCallReadsBack) {
    Message call;
    call.type = std::uint8_t(MessageType::methodCall);
    call.flags = kNoReplyExpected;
    call.serial = 9;
    call.destination = ":1.5";
    call.path = "/Scripting";
    call.interface = "org.kde.kwin.Scripting";
    call.member = "loadScript";
    const std::string bytes = encode(call, BodyWriter().string("/proc/1/fd/3").uint64(1ull << 40).string(""));
    std::size_t size = 0;
    ASSERT_EQ(frameMessage(bytes + "trailing", size), Framing::complete);
    EXPECT_EQ(size, bytes.size());
    const auto parsed = parseMessage(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->is(MessageType::methodCall));
    EXPECT_FALSE(parsed->expectsReply());
    EXPECT_EQ(parsed->serial, 9u);
    EXPECT_EQ(parsed->destination, ":1.5");
    EXPECT_EQ(parsed->path, "/Scripting");
    EXPECT_EQ(parsed->interface, "org.kde.kwin.Scripting");
    EXPECT_EQ(parsed->member, "loadScript");
    EXPECT_EQ(parsed->signature, "sts");
    BodyReader reader(*parsed);
    EXPECT_EQ(reader.readString(), "/proc/1/fd/3");
    EXPECT_EQ(reader.readUint64(), 1ull << 40);
    EXPECT_EQ(reader.readString(), "");
    EXPECT_TRUE(reader.atEnd());
}

TEST(DbusMessageTest, ReturnsOfEitherByteOrderRead) {
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        Bytes body{big, 0, {}};
        body.u32(std::uint32_t(-2)).u32(1).str(":1.42").u32(4000000000u);
        Bytes header = fields(big);
        header.field(5, 'u').u32(3).field(7, 's').str("org.freedesktop.DBus").field(8, 'g').sig("ibsu");
        const auto parsed = parseMessage(message(header, body.s));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->replySerial, 3u);
        EXPECT_EQ(parsed->sender, "org.freedesktop.DBus");
        BodyReader reader(*parsed);
        EXPECT_EQ(reader.readInt32(), -2);
        EXPECT_EQ(reader.readBool(), true);
        EXPECT_EQ(reader.readString(), ":1.42");
        EXPECT_EQ(reader.readUint32(), 4000000000u);
        EXPECT_TRUE(reader.atEnd());
    }
}

TEST(DbusMessageTest, ArrayOfStructsReads) {
    const auto parsed = parseMessage(returnOf("a(tisbbbu)", windowRecords(128)));
    ASSERT_TRUE(parsed);
    BodyReader reader(*parsed);
    ASSERT_TRUE(reader.enterArray("(tisbbbu)"));
    std::vector<std::string> seen;
    while (reader.nextElement()) {
        ASSERT_TRUE(reader.enterStruct());
        const auto id = reader.readUint64();
        const auto pid = reader.readInt32();
        const auto type = reader.readString();
        const auto a = reader.readBool(), b = reader.readBool(), c = reader.readBool();
        const auto opacity = reader.readUint32();
        ASSERT_TRUE(reader.leaveStruct());
        seen.push_back(std::to_string(*id) + " " + std::to_string(*pid) + " " + *type + " " +
                       std::to_string(*a) + std::to_string(*b) + std::to_string(*c) + " " + std::to_string(*opacity));
    }
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(seen, (std::vector<std::string>{"42 -5 normal 010 128", "43 7 dock 101 255"}));

    // An empty array still has the padding to its first element.
    Bytes empty{};
    empty.u32(0).pad(8);
    const auto none = parseMessage(returnOf("a(tisbbbu)", empty.s));
    ASSERT_TRUE(none);
    BodyReader emptyReader(*none);
    ASSERT_TRUE(emptyReader.enterArray("(tisbbbu)"));
    EXPECT_FALSE(emptyReader.nextElement());
    EXPECT_TRUE(emptyReader.atEnd());
}

// Messages that are not whole, or not what the protocol allows: none parses.
TEST(DbusMessageTest, MalformedMessagesDoNotParse) {
    const std::string good = returnOf("s", Bytes{}.str("x").s);
    ASSERT_TRUE(parseMessage(good));
    const auto with = [&](std::size_t at, char byte) {
        std::string bytes = good;
        bytes[at] = byte;
        return bytes;
    };
    Bytes pathAsString = fields();
    pathAsString.field(1, 's').str("/").field(5, 'u').u32(3);
    Bytes unterminated = fields();
    unterminated.field(5, 'u').u32(3).field(7, 's').u32(2).u8('a').u8('b').u8('c');
    Bytes paddedBadly = fields();
    paddedBadly.field(5, 'u').u32(3).field(7, 's').str("a");
    paddedBadly.pad(8, 'x');
    Bytes twice = fields();
    twice.field(5, 'u').u32(3).field(5, 'u').u32(4);
    Bytes containerField = fields();
    containerField.field(5, 'u').u32(3).field(20, 'a').u32(0);
    Bytes errorWithoutName = fields();
    errorWithoutName.field(5, 'u').u32(3);
    Bytes callWithoutMember = fields();
    callWithoutMember.field(1, 'o').str("/");
    Bytes hugeBody{};
    hugeBody.u8('l').u8(2).u8(0).u8(1).u32(2u << 20).u32(7).u32(0);

    struct Case {
        const char* name;
        std::string bytes;
        Framing framing;
    };
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() - 1), Framing::incomplete},
        {"only the fixed header, cut short", good.substr(0, 15), Framing::incomplete},
        {"an unknown byte order", with(0, 'X'), Framing::malformed},
        {"another protocol version", with(3, 2), Framing::malformed},
        {"larger than we take", hugeBody.s, Framing::malformed},
        {"a serial of 0", message(errorWithoutName, "", 2, 0), Framing::complete},
        {"no reply serial on a return", message(fields(), ""), Framing::complete},
        {"a path of type s", message(pathAsString, ""), Framing::complete},
        {"a string field past its NUL", message(unterminated, ""), Framing::complete},
        {"padding to the body that is not zero", message(paddedBadly, ""), Framing::complete},
        {"a field given twice", message(twice, ""), Framing::complete},
        {"a header field of a container type", message(containerField, ""), Framing::complete},
        {"an error without its name", message(errorWithoutName, "", 3), Framing::complete},
        {"a method call without a member", message(callWithoutMember, "", 1), Framing::complete},
        {"a body without a signature", returnOf("", "abcd"), Framing::complete},
        {"a header's fields past the end", with(12, char(200)), Framing::incomplete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t size = 0;
        EXPECT_EQ(frameMessage(c.bytes, size), c.framing);
        EXPECT_FALSE(parseMessage(c.bytes));
    }
}

// Bodies that do not match the reads, or whose values are malformed: the
// read fails, and every read after it.
TEST(DbusMessageTest, MalformedBodiesFailTheirReads) {
    using Read = std::function<bool(BodyReader&)>;
    const Read readString = [](BodyReader& r) { return r.readString().has_value(); };
    const Read readBool = [](BodyReader& r) { return r.readBool().has_value(); };
    const Read readRecords = [](BodyReader& r) {
        if (!r.enterArray("(tisbbbu)")) return false;
        while (r.nextElement()) {
            if (!r.enterStruct() || !r.readUint64() || !r.readInt32() || !r.readString() || !r.readBool() ||
                !r.readBool() || !r.readBool() || !r.readUint32() || !r.leaveStruct())
                return false;
        }
        return !r.failed();
    };
    std::string recordsCut = windowRecords(1);
    recordsCut[0] = char(recordsCut[0] + 8);  // the array's length past its elements
    std::string recordsBool = windowRecords(1);
    recordsBool[8 + 8 + 4 + 4 + 7 + 1] = 2;  // the first record's skip-taskbar flag
    Bytes stringPastEnd{};
    stringPastEnd.u32(100).u8('a').u8(0);
    Bytes stringWithNul{};
    stringWithNul.u32(3).u8('a').u8(0).u8('b').u8(0);
    Bytes badPadding{};
    badPadding.str("a").u8(1).u8(0).u32(0);  // garbage where the u64's alignment is zero
    struct Case {
        const char* name;
        std::string signature, body;
        Read read;
    };
    const Case cases[] = {
        {"an int where a string is", "i", Bytes{}.u32(1).s, readString},
        {"no arguments at all", "", "", readString},
        {"a string past the end", "s", stringPastEnd.s, readString},
        {"a string with a NUL inside", "s", stringWithNul.s, readString},
        {"a boolean of 2", "b", Bytes{}.u32(2).s, readBool},
        {"a u64 after padding that is not zero", "st", badPadding.s,
         [](BodyReader& r) { return r.readString() && r.readUint64(); }},
        {"records of another signature", "a(tisbbbi)", windowRecords(1), readRecords},
        {"records whose array runs past the end", "a(tisbbbu)", recordsCut, readRecords},
        {"a record flag of 2", "a(tisbbbu)", recordsBool, readRecords},
        {"a value cut short", "u", "\1\0", [](BodyReader& r) { return r.readUint32().has_value(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseMessage(returnOf(c.signature, c.body));
        ASSERT_TRUE(parsed);
        BodyReader reader(*parsed);
        EXPECT_FALSE(c.read(reader));
        EXPECT_TRUE(reader.failed());
        EXPECT_FALSE(reader.readInt32());
    }
}

}  // namespace
