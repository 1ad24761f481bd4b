#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <lang/log/OutsideText.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

/// Whether the character of `length` bytes at the start of `text` (0: one byte that is not UTF-8) may not
/// reach a line as it stands: a control character (C0, DEL or C1) or a byte that is not UTF-8.
bool needsEscape(std::string_view text, std::size_t length) {
    const auto first = static_cast<unsigned char>(text[0]);
    if (length == 1)
        return first < 0x20 || first == 0x7F;
    return length == 0 || (length == 2 && first == 0xC2 && static_cast<unsigned char>(text[1]) <= 0x9F);
}

/// Appends the escape of the character of `length` bytes at the start of `text`, one that needsEscape(), to
/// `out`: `\n`, `\r`, `\t`, `\b` or `\f`, `\u00XX` for another control character, `\xXX` for a byte that is
/// not UTF-8.
void appendEscape(std::string& out, std::string_view text, std::size_t length) {
    char escape[8];
    const auto first = static_cast<unsigned char>(text[0]);
    if (length == 0) {
        std::snprintf(escape, sizeof escape, "\\x%02X", first);
        out += escape;
        return;
    }
    if (length == 2) { // a C1 control
        std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(text[1]));
        out += escape;
        return;
    }
    switch (first) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    default: break;
    }
    std::snprintf(escape, sizeof escape, "\\u%04X", first);
    out += escape;
}

/// The end of the run of printable ASCII characters (0x20 to 0x7E), the bulk of every record, that starts
/// at `at` in `text`: sixteen bytes at a time with SSE2, then eight at a time, then byte by byte.
std::size_t plainRun(std::string_view text, std::size_t at) {
#ifdef __SSE2__
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7F);
    while (at + 16 <= text.size()) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        // As signed bytes, those under 0x20 and those from 0x80 up (negative) are less than a space.
        const __m128i unplain = _mm_or_si128(_mm_cmplt_epi8(bytes, space), _mm_cmpeq_epi8(bytes, del));
        if (_mm_movemask_epi8(unplain) != 0)
            break;
        at += 16;
    }
#endif
    constexpr std::uint64_t ONES = 0x0101010101010101u;
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;
    while (at + 8 <= text.size()) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        // The high bit of a byte's lane: set in `below` for a byte under 0x20, in `dels` for 0x7F (a zero
        // after the exclusive or), and in `word` itself for a byte from 0x80 up.
        const std::uint64_t below = (word - ONES * 0x20) & ~word & HIGH_BITS;
        const std::uint64_t delBytes = word ^ (ONES * 0x7F);
        const std::uint64_t dels = (delBytes - ONES) & ~delBytes & HIGH_BITS;
        if ((below | dels | (word & HIGH_BITS)) != 0)
            break;
        at += 8;
    }
    while (at < text.size() && static_cast<unsigned char>(text[at]) >= 0x20 &&
           static_cast<unsigned char>(text[at]) < 0x7F)
        ++at;
    return at;
}

/// The end of `record` before its final line feed, which the sinks keep as it is.
std::size_t bodyEnd(std::string_view record) {
    return !record.empty() && record.back() == '\n' ? record.size() - 1 : record.size();
}

/// The offset of the first character of `record` that needsEscape(), but for a final line feed; the size of
/// `record` when there is none.
std::size_t firstEscape(std::string_view record) {
    const std::string_view body = record.substr(0, bodyEnd(record));
    std::size_t at = 0;
    while ((at = plainRun(body, at)) < body.size()) {
        const std::size_t length = characterLength(body.substr(at));
        if (needsEscape(body.substr(at), length))
            return at;
        at += length;
    }
    return record.size();
}

} // namespace

std::string outside(std::string_view text, std::size_t bound) {
    std::string out;
    out.reserve(std::min(text.size(), bound) + 16);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = characterLength(text.substr(at));
        const std::size_t before = out.size();
        if (needsEscape(text.substr(at), length)) {
            appendEscape(out, text.substr(at), length);
        } else {
            if (text[at] == '"' || text[at] == '\\')
                out += '\\';
            out.append(text.data() + at, length);
        }
        if (out.size() > bound) {
            out.resize(before);
            out += "... (" + std::to_string(text.size()) + " bytes)";
            return out;
        }
        at += length == 0 ? 1 : length;
    }
    return out;
}

std::string printable(std::string_view record) {
    std::size_t at = firstEscape(record);
    if (at == record.size())
        return std::string(record);
    const std::string_view body = record.substr(0, bodyEnd(record));
    std::string out;
    out.reserve(record.size() + 16);
    out.append(record.data(), at);
    while (at < body.size()) {
        const std::size_t length = characterLength(body.substr(at));
        if (needsEscape(body.substr(at), length))
            appendEscape(out, body.substr(at), length);
        else
            out.append(body.data() + at, length);
        at += length == 0 ? 1 : length;
        const std::size_t plain = plainRun(body, at);
        out.append(body.data() + at, plain - at);
        at = plain;
    }
    out.append(record.substr(body.size()));
    return out;
}

bool isPrintable(std::string_view record) {
    return firstEscape(record) == record.size();
}

} // namespace lang::log
