#include <algorithm>
#include <charconv>
#include <cmath>
#include <lang/String.h>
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
    const auto plain = [](char c) { return c >= 32 && c <= 126 && c != '"' && c != '/' && c != '\\'; };
    const auto needsUTF16 = [](char c) { return (c & 0x80) != 0; };
    if (std::any_of(text.begin(), text.end(), needsUTF16)) {
        for (const char16_t unit : lang::string::toUTF16string(text))
            appendUnit(m_text, unit);
        return;
    }
    // ASCII: copy the runs that need no escape whole.
    for (auto run = text.begin(); run != text.end();) {
        const auto special = std::find_if_not(run, text.end(), plain);
        m_text.append(run, special);
        if (special == text.end())
            break;
        appendUnit(m_text, static_cast<char16_t>(*special));
        run = special + 1;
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
