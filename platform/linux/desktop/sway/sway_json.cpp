// SPDX-License-Identifier: MIT
#include "sway_json.h"

#include <limits>

#include "utf8_text.h"

namespace platform::sway {
namespace {

// Large enough that a reply arrives in few reads, small beside the reply.
constexpr std::size_t kBufferSize = 16 * 1024;
// Far deeper than any tree sway builds; bounds the reader's recursion.
constexpr int kMaxDepth = 512;

bool isSpace(int c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}
bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

}  // namespace

JsonReader::JsonReader(std::string_view text) : pos_(text.data()), end_(text.data() + text.size()) {}

JsonReader::JsonReader(JsonSource& source) : source_(&source), storage_(new char[kBufferSize]) {}

bool JsonReader::fail() {
    failed_ = true;
    source_ = nullptr;
    pos_ = end_;
    return false;
}

bool JsonReader::refill() {
    if (!source_) return false;
    const std::size_t got = source_->read(storage_.get(), kBufferSize);
    pos_ = storage_.get();
    end_ = pos_ + got;
    return got > 0;
}

int JsonReader::nextByte() {
    if (atEnd()) return -1;
    return static_cast<unsigned char>(*pos_++);
}

int JsonReader::peekByte() {
    for (;;) {
        if (atEnd()) return -1;
        const int c = static_cast<unsigned char>(*pos_);
        if (!isSpace(c)) return c;
        ++pos_;
    }
}

JsonReader::Kind JsonReader::peek() {
    switch (peekByte()) {
        case '{':
            return Kind::object;
        case '[':
            return Kind::array;
        case '"':
            return Kind::string;
        case 't':
        case 'f':
            return Kind::boolean;
        case 'n':
            return Kind::null;
        case '-':
            return Kind::number;
        default:
            return isDigit(peekByte()) ? Kind::number : Kind::none;
    }
}

bool JsonReader::expect(std::string_view word) {
    for (const char c : word)
        if (nextByte() != static_cast<unsigned char>(c)) return fail();
    return true;
}

// After the opening quote, up to and with the closing one; the text is
// appended to `out` unescaped, when there is an `out`.
bool JsonReader::scanString(std::string* out) {
    for (;;) {
        if (atEnd()) return fail();
        const char* run = pos_;
        while (pos_ < end_) {
            const auto c = static_cast<unsigned char>(*pos_);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++pos_;
        }
        if (out) out->append(run, std::size_t(pos_ - run));
        if (pos_ == end_) continue;
        const auto c = static_cast<unsigned char>(*pos_++);
        if (c == '"') return true;
        if (c == '\\') {
            if (!scanEscape(out)) return false;
        } else if (c < 0x20) {
            return fail();  // control characters must be escaped
        } else if (!scanUtf8(c, out)) {
            return false;
        }
    }
}

// One character of UTF-8 from its lead byte: the lead and the continuation
// bytes after it (never more than a character holds) must be well-formed.
bool JsonReader::scanUtf8(unsigned char lead, std::string* out) {
    char sequence[4] = {char(lead)};
    std::size_t length = 1;
    while (length < sizeof sequence && !atEnd() && (static_cast<unsigned char>(*pos_) & 0xC0) == 0x80)
        sequence[length++] = *pos_++;
    if (!isWellFormedUtf8({sequence, length})) return fail();
    if (out) out->append(sequence, length);
    return true;
}

std::optional<unsigned> JsonReader::hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = nextByte();
        value <<= 4;
        if (isDigit(c))
            value |= unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= unsigned(c - 'A' + 10);
        else
            return fail(), std::nullopt;
    }
    return value;
}

bool JsonReader::scanEscape(std::string* out) {
    const int c = nextByte();
    char plain = 0;
    switch (c) {
        case '"':
            plain = '"';
            break;
        case '\\':
            plain = '\\';
            break;
        case '/':
            plain = '/';
            break;
        case 'b':
            plain = '\b';
            break;
        case 'f':
            plain = '\f';
            break;
        case 'n':
            plain = '\n';
            break;
        case 'r':
            plain = '\r';
            break;
        case 't':
            plain = '\t';
            break;
        case 'u':
            break;
        default:
            return fail();
    }
    if (plain) {
        if (out) *out += plain;
        return true;
    }
    auto code = hex4();
    if (!code) return false;
    if (*code >= 0xDC00 && *code <= 0xDFFF) return fail();  // a low surrogate alone
    if (*code >= 0xD800 && *code <= 0xDBFF) {
        // A high surrogate must be followed by its low one.
        if (nextByte() != '\\' || nextByte() != 'u') return fail();
        const auto low = hex4();
        if (!low) return false;
        if (*low < 0xDC00 || *low > 0xDFFF) return fail();
        code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
    }
    if (out) appendUtf8(*out, *code);
    return true;
}

// A number by the JSON grammar; its value when it is an integer that fits.
std::optional<std::int64_t> JsonReader::scanNumber() {
    const auto rawPeek = [this] { return atEnd() ? -1 : static_cast<unsigned char>(*pos_); };
    const auto digits = [&](bool accumulate, std::int64_t& value, bool& overflow) {
        if (!isDigit(rawPeek())) return fail();
        while (isDigit(rawPeek())) {
            const int digit = *pos_++ - '0';
            if (!accumulate || overflow) continue;
            // Kept negative, so that the most negative value fits too.
            if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10)
                overflow = true;
            else
                value = value * 10 - digit;
        }
        return true;
    };
    std::int64_t value = 0, unused = 0;
    bool overflow = false, integral = true, ignored = false;
    const bool negative = rawPeek() == '-';
    if (negative) ++pos_;
    if (rawPeek() == '0') {
        ++pos_;
        if (isDigit(rawPeek())) return fail(), std::nullopt;  // no leading zeros
    } else if (!digits(true, value, overflow)) {
        return std::nullopt;
    }
    if (rawPeek() == '.') {
        ++pos_;
        integral = false;
        if (!digits(false, unused, ignored)) return std::nullopt;
    }
    if (rawPeek() == 'e' || rawPeek() == 'E') {
        ++pos_;
        integral = false;
        if (rawPeek() == '+' || rawPeek() == '-') ++pos_;
        if (!digits(false, unused, ignored)) return std::nullopt;
    }
    if (!integral || overflow) return std::nullopt;
    if (negative) return value;
    if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    return -value;
}

bool JsonReader::open(char bracket) {
    if (peekByte() != bracket) return fail();
    ++pos_;
    if (++depth_ > kMaxDepth) return fail();
    first_ = true;
    return true;
}

// Before each entry of an object or array: its comma, or the closing bracket.
bool JsonReader::next(char close) {
    if (failed_) return false;
    const int c = peekByte();
    if (c == close) {
        ++pos_;
        --depth_;
        first_ = false;
        return false;
    }
    if (!first_) {
        if (c != ',') return fail();
        ++pos_;
    }
    first_ = false;
    return true;
}

bool JsonReader::beginObject() {
    return open('{');
}

bool JsonReader::member(std::string& key) {
    key.clear();
    return nextMember(&key);
}

// The next member's key (into `key`, when there is one) and its colon.
bool JsonReader::nextMember(std::string* key) {
    if (!next('}')) return false;
    if (peekByte() != '"') return fail();
    ++pos_;
    if (!scanString(key)) return false;
    if (peekByte() != ':') return fail();
    ++pos_;
    return true;
}

bool JsonReader::beginArray() {
    return open('[');
}

bool JsonReader::element() {
    return next(']');
}

std::optional<std::int64_t> JsonReader::integer() {
    if (peek() == Kind::number) return scanNumber();
    skip();
    return std::nullopt;
}

std::optional<bool> JsonReader::boolean() {
    switch (peekByte()) {
        case 't':
            return expect("true") ? std::optional(true) : std::nullopt;
        case 'f':
            return expect("false") ? std::optional(false) : std::nullopt;
        default:
            skip();
            return std::nullopt;
    }
}

std::optional<std::string> JsonReader::string() {
    if (peekByte() != '"') {
        skip();
        return std::nullopt;
    }
    ++pos_;
    std::string text;
    if (!scanString(&text)) return std::nullopt;
    return text;
}

void JsonReader::skip() {
    switch (peek()) {
        case Kind::object:
            if (!beginObject()) return;
            while (nextMember(nullptr)) skip();
            return;
        case Kind::array:
            if (!beginArray()) return;
            while (element()) skip();
            return;
        case Kind::string:
            ++pos_;
            scanString(nullptr);
            return;
        case Kind::number:
            scanNumber();
            return;
        case Kind::boolean:
            boolean();
            return;
        case Kind::null:
            expect("null");
            return;
        case Kind::none:
            fail();
            return;
    }
}

bool JsonReader::finish() {
    if (failed_) return false;
    return depth_ == 0 && peekByte() == -1 && !failed_;
}

}  // namespace platform::sway
