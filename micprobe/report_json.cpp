// SPDX-License-Identifier: MIT
#include "report_json.h"

#include <cstdint>
#include <string_view>

#include "utf8_text.h"

namespace micprobe {
namespace {

// Builds the report as one string and only then writes it, so the finished text can be checked
// before any of it reaches the stream. Records are appended in the order given, and their texts,
// member names included, go through the same escaping.
void appendJsonString(std::string& out, std::string_view text) {
    constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '/':
                out += "\\/";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (std::uint8_t(c) < 0x20) {
                    out += "\\u00";
                    out += kHex[std::uint8_t(c) >> 4];
                    out += kHex[std::uint8_t(c) & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void appendMemberIfPresent(std::string& out, InputProcess::CodingKeys key, const std::optional<std::string>& value) {
    // An absent value leaves out the whole member instead of writing null; an empty string is
    // still written.
    if (!value) return;
    // The leading comma is right because the pid, which every record has, is written first.
    out += ',';
    appendJsonString(out, InputProcess::keyText(key));
    out += ':';
    appendJsonString(out, *value);
}

void appendRecord(std::string& out, const InputProcess& process) {
    using Key = InputProcess::CodingKeys;
    out += '{';
    appendJsonString(out, InputProcess::keyText(Key::pid));
    out += ':';
    out += std::to_string(process.pid());
    appendMemberIfPresent(out, Key::bundleId, process.bundleId());
    appendMemberIfPresent(out, Key::name, process.name());
    appendMemberIfPresent(out, Key::path, process.path());
    out += '}';
}

}  // namespace

std::string encodeReport(const std::vector<InputProcess>& processes) {
    std::string out = "[";
    for (const auto& process : processes) {
        // A length above 1 means a record already follows the opening bracket, so the first record
        // gets no comma.
        if (out.size() > 1) out += ',';
        appendRecord(out, process);
    }
    out += ']';
    return out;
}

std::string reportText(const std::vector<InputProcess>& processes) {
    std::string encoded = encodeReport(processes);
    if (!platform::isWellFormedUtf8(encoded)) encoded = "[]";
    encoded += '\n';
    return encoded;
}

}  // namespace micprobe
