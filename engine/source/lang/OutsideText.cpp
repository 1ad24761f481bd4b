#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <lang/log/OutsideText.h>

namespace lang::log {

namespace {

/// The length of the well-formed UTF-8 character at the start of `text` (RFC 3629: no overlong form, no
/// surrogate, nothing above U+10FFFF), or 0 when its first byte starts none.
std::size_t characterLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    if (first < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        if (first == 0xE0)
            low = 0xA0;
        else if (first == 0xED)
            high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        if (first == 0xF0)
            low = 0x90;
        else if (first == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

/// Appends the escaped form of the character of `length` bytes at the start of `text` (0: one byte that is
/// not UTF-8) to `out`.
void appendEscaped(std::string& out, std::string_view text, std::size_t length) {
    char escape[8];
    if (length == 0) {
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[0]));
        out += escape;
        return;
    }
    const auto first = static_cast<unsigned char>(text[0]);
    if (length == 2 && first == 0xC2 && static_cast<unsigned char>(text[1]) <= 0x9F) { // a C1 control
        std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(text[1]));
        out += escape;
        return;
    }
    if (length > 1) {
        out.append(text.data(), length);
        return;
    }
    switch (first) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    default: break;
    }
    if (first < 0x20 || first == 0x7F) {
        std::snprintf(escape, sizeof escape, "\\u%04X", first);
        out += escape;
        return;
    }
    out += static_cast<char>(first);
}

} // namespace

std::string outside(std::string_view text, std::size_t bound) {
    std::string out;
    out.reserve(std::min(text.size(), bound) + 16);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = characterLength(text.substr(at));
        const std::size_t before = out.size();
        appendEscaped(out, text.substr(at), length);
        if (out.size() > bound) {
            out.resize(before);
            out += "... (" + std::to_string(text.size()) + " bytes)";
            return out;
        }
        at += length == 0 ? 1 : length;
    }
    return out;
}

} // namespace lang::log
