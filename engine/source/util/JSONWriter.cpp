#include "util/json/utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <util/JSONWriter.h>

namespace util {

namespace {

const char HEX_DIGITS[] = "0123456789ABCDEF";

/// Appends one UTF-16 unit as the writer escapes it.
void appendUnit(std::string& out, char16_t unit) {
    switch (unit) {
    case u'\b':
        out += "\\b";
        return;
    case u'\t':
        out += "\\t";
        return;
    case u'\n':
        out += "\\n";
        return;
    case u'\f':
        out += "\\f";
        return;
    case u'\r':
        out += "\\r";
        return;
    case u'"':
        out += "\\\"";
        return;
    case u'/':
        out += "\\/";
        return;
    case u'\\':
        out += "\\\\";
        return;
    default:
        break;
    }
    if (unit >= 32 && unit <= 126) {
        out += static_cast<char>(unit);
        return;
    }
    const char escape[] = {'\\',
                           'u',
                           HEX_DIGITS[unit >> 12 & 0xF],
                           HEX_DIGITS[unit >> 8 & 0xF],
                           HEX_DIGITS[unit >> 4 & 0xF],
                           HEX_DIGITS[unit & 0xF]};
    out.append(escape, sizeof escape);
}

/// Appends the character whose first byte, at `p`, is not ASCII as \u escapes of its UTF-16 units and gives
/// the byte after it; the zero that ends the string stops every look ahead. A well-formed character gives one
/// escape, or two (a surrogate pair) above U+FFFF; the three-byte form of a lone surrogate, which the reader
/// makes of its escape, gives that surrogate's escape. Any other byte gives U+FFFD, so nothing is lost
/// silently and no two texts written from different strings become one.
const unsigned char* appendNonASCII(std::string& out, const unsigned char* p) {
    const int length = json::utf8SequenceLength(p);
    if (length > 1) {
        const uint32_t codepoint = json::decodeUTF8(p, length);
        if (codepoint >= 0x10000) {
            appendUnit(out, static_cast<char16_t>(0xD800 + ((codepoint - 0x10000) >> 10)));
            appendUnit(out, static_cast<char16_t>(0xDC00 + ((codepoint - 0x10000) & 0x3FF)));
        } else {
            appendUnit(out, static_cast<char16_t>(codepoint));
        }
        return p + length;
    }
    const uint32_t surrogate = json::encodedSurrogate(p);
    // A high surrogate right before a low one would read back as one character: such a pair is no lone
    // surrogate, and only code can make it.
    if (surrogate != 0 && !(surrogate < 0xDC00 && json::encodedSurrogate(p + 3) >= 0xDC00)) {
        appendUnit(out, static_cast<char16_t>(surrogate));
        return p + 3;
    }
    appendUnit(out, u'\uFFFD');
    return p + 1;
}

/// Whether a Number is an integer that its integer form holds exactly (minus zero is not: it keeps its sign
/// through the real form).
bool isExactSigned(double real, int64_t integer) {
    return real == static_cast<double>(integer) && !(integer == 0 && std::signbit(real));
}

/// Whether a Number is an integer from 2^63 to 2^64 - 1 whose integer form holds its 64 bits.
bool isExactUnsigned(double real, int64_t integer) {
    return integer < 0 && real == static_cast<double>(static_cast<uint64_t>(integer));
}

} // namespace

JSONWriter::JSONWriter(bool indent) : m_stack{{JSON::TYPE_NULL, true}}, m_indent(indent) {}

void JSONWriter::appendNewline() {
    m_text += '\n';
    m_text.append(m_stack.size() - 1, '\t');
}

void JSONWriter::appendKey(const std::string& key) {
    Entry& top = m_stack.back();
    if (!top.first) {
        m_text += ',';
        if (m_indent)
            appendNewline();
    }
    top.first = false;
    if (top.type != JSON::TYPE_OBJECT && key.empty())
        return;
    m_text += '"';
    appendEscapedString(key);
    m_text += m_indent ? "\": " : "\":";
}

void JSONWriter::appendEscapedString(const std::string& text) {
    const auto plain = [](unsigned char c) {
        return c >= 32 && c <= 126 && c != '"' && c != '/' && c != '\\';
    };
    // The string's terminating zero stops every look ahead of appendNonASCII at the end.
    const auto* p = reinterpret_cast<const unsigned char*>(text.c_str());
    const auto* const end = p + text.size();
    while (p != end) {
        // Copy the runs that need no escape whole.
        const auto* const special = std::find_if_not(p, end, plain);
        m_text.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(special - p));
        p = special;
        if (p == end)
            break;
        if (*p < 0x80)
            appendUnit(m_text, static_cast<char16_t>(*p++));
        else
            p = appendNonASCII(m_text, p);
    }
}

void JSONWriter::appendNumber(double real, int64_t integer) {
    if (!std::isfinite(real)) {
        m_text += "null";
        return;
    }
    char buffer[32];
    char* const last = buffer + sizeof buffer;
    std::to_chars_result written{};
    if (isExactSigned(real, integer)) {
        written = std::to_chars(buffer, last, integer);
    } else if (isExactUnsigned(real, integer)) {
        written = std::to_chars(buffer, last, static_cast<uint64_t>(integer));
    } else {
        // "%.16g" as before, unless it loses the value; "%.17g" never does.
        written = std::to_chars(buffer, last, real, std::chars_format::general, 16);
        double readBack = 0.0;
        std::from_chars(buffer, written.ptr, readBack);
        if (readBack != real)
            written = std::to_chars(buffer, last, real, std::chars_format::general, 17);
    }
    m_text.append(buffer, written.ptr);
}

void JSONWriter::visit(const std::string& key) {
    appendKey(key);
    m_text += "null";
}

void JSONWriter::visit(const std::string& key, bool value) {
    appendKey(key);
    m_text += value ? "true" : "false";
}

void JSONWriter::visit(const std::string& key, double real, int64_t integer) {
    appendKey(key);
    appendNumber(real, integer);
}

void JSONWriter::visit(const std::string& key, const std::string& text) {
    appendKey(key);
    m_text += '"';
    appendEscapedString(text);
    m_text += '"';
}

void JSONWriter::start(const std::string& key, JSON::Type type, char bracket) {
    appendKey(key);
    m_stack.push_back({type, true});
    m_text += bracket;
    if (m_indent)
        appendNewline();
}

void JSONWriter::end(char bracket) {
    m_stack.pop_back();
    if (m_indent)
        appendNewline();
    m_text += bracket;
}

void JSONWriter::startObject(const std::string& key) {
    start(key, JSON::TYPE_OBJECT, '{');
}

void JSONWriter::endObject() {
    end('}');
}

void JSONWriter::startArray(const std::string& key) {
    start(key, JSON::TYPE_ARRAY, '[');
}

void JSONWriter::endArray() {
    end(']');
}

} // namespace util
