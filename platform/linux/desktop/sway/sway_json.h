// SPDX-License-Identifier: MIT
#pragma once
// A strict JSON reader that pulls one value at a time, for the few fields
// focusback needs out of sway's replies: from a text in memory, or from a
// stream read in pieces, so that a desktop's tree (a megabyte at a thousand
// views) is never held whole nor built into a document. Malformed input
// anywhere fails the whole read: the grammar, string escapes and UTF-8 are
// checked in what is skipped as much as in what is read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::sway {

class JsonSource {
public:
    virtual ~JsonSource() = default;
    // Up to `capacity` more bytes of the text into `buffer`; 0 at its end or
    // when it cannot be read further.
    virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
};

class JsonReader {
public:
    explicit JsonReader(std::string_view text);
    explicit JsonReader(JsonSource& source);

    enum class Kind { none, object, array, string, number, boolean, null };
    // The kind of the next value, left unread; none once the input failed.
    Kind peek();

    // An object: beginObject() reads its opening brace, then each member()
    // gives the next key and the caller reads that member's value, until
    // member() is false at the closing brace. Arrays the same, with element().
    bool beginObject();
    bool member(std::string& key);
    bool beginArray();
    bool element();

    // Each reads one value of any kind and gives it only when it is of that
    // kind: a number without fraction or exponent that fits 64 bits, a
    // boolean, a string (unescaped).
    std::optional<std::int64_t> integer();
    std::optional<bool> boolean();
    std::optional<std::string> string();
    void skip();

    // True when the whole input was one well-formed value and nothing else.
    bool finish();

private:
    bool fail();
    bool refill();
    bool atEnd() { return pos_ == end_ && !refill(); }
    int nextByte();  // -1 at the end
    int peekByte();  // the next byte after white space, left unread; -1 at the end
    bool expect(std::string_view word);
    bool scanString(std::string* out);
    bool scanUtf8(unsigned char lead, std::string* out);
    bool scanEscape(std::string* out);
    std::optional<unsigned> hex4();
    std::optional<std::int64_t> scanNumber();
    bool open(char bracket);
    bool next(char close);
    bool nextMember(std::string* key);

    JsonSource* source_ = nullptr;
    std::unique_ptr<char[]> storage_;
    const char* pos_ = nullptr;
    const char* end_ = nullptr;
    int depth_ = 0;
    bool first_ = false;  // just inside a bracket: no comma before the first entry
    bool failed_ = false;
};

}  // namespace platform::sway
