#include "util/json/text.h"

#include "util/json/arena.h"
#include "util/json/utf8.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <util/JSON.h>

namespace util::json {

namespace {

const char HEX_DIGITS[] = "0123456789ABCDEF";

/// How the writer treats each byte: 0 copied as it is, 1 an escape of an ASCII byte, 2 the start of a
/// non-ASCII character.
struct ByteClasses {
    unsigned char of[256];

    constexpr ByteClasses() : of() {
        for (int c = 0; c < 256; ++c)
            of[c] = c < 32 || c == 127 || c == '"' || c == '/' || c == '\\' ? 1 : c > 127 ? 2 : 0;
    }
};
constexpr ByteClasses BYTE_CLASSES;

/// Whether the eight bytes at `p` are all written as they are: printable ASCII other than ", / and \.
bool plainEight(const unsigned char* p) noexcept {
    constexpr uint64_t ONES = 0x0101010101010101ull;
    constexpr uint64_t HIGHS = 0x8080808080808080ull;
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const auto zeroByte = [](uint64_t v) { return (v - ONES) & ~v & HIGHS; };
    // Bytes below 32, or from 127 on (127 + 1 sets the high bit).
    const uint64_t outside = ((word - ONES * 0x20) & ~word) | word | (word + ONES);
    return ((zeroByte(word ^ ONES * '"') | zeroByte(word ^ ONES * '/') | zeroByte(word ^ ONES * '\\') |
             outside) &
            HIGHS) == 0;
}

char* writeUnit(char* out, uint32_t unit) noexcept {
    out[0] = '\\';
    out[1] = 'u';
    out[2] = HEX_DIGITS[unit >> 12 & 0xF];
    out[3] = HEX_DIGITS[unit >> 8 & 0xF];
    out[4] = HEX_DIGITS[unit >> 4 & 0xF];
    out[5] = HEX_DIGITS[unit & 0xF];
    return out + 6;
}

char* writeASCIIEscape(char* out, unsigned char c) noexcept {
    char shortForm = 0;
    switch (c) {
    case '\b':
        shortForm = 'b';
        break;
    case '\t':
        shortForm = 't';
        break;
    case '\n':
        shortForm = 'n';
        break;
    case '\f':
        shortForm = 'f';
        break;
    case '\r':
        shortForm = 'r';
        break;
    case '"':
    case '/':
    case '\\':
        shortForm = static_cast<char>(c);
        break;
    default:
        return writeUnit(out, c);
    }
    out[0] = '\\';
    out[1] = shortForm;
    return out + 2;
}

/// Writes the character whose first byte, at `p`, is not ASCII, and gives the byte after it. A well-formed
/// character gives one escape, or two (a surrogate pair) above U+FFFF; the three-byte form of a lone
/// surrogate, which the reader makes of its escape, gives that surrogate's escape. Any other byte gives
/// U+FFFD, so nothing is lost silently and no two texts written from different strings become one.
const unsigned char* writeNonASCII(char*& out, const unsigned char* p, const unsigned char* end) noexcept {
    const auto available = static_cast<std::size_t>(end - p);
    const int length = utf8SequenceLength(p, available);
    if (length > 1) {
        const uint32_t codepoint = decodeUTF8(p, length);
        if (codepoint >= 0x10000) {
            out = writeUnit(out, 0xD800 + ((codepoint - 0x10000) >> 10));
            out = writeUnit(out, 0xDC00 + ((codepoint - 0x10000) & 0x3FF));
        } else {
            out = writeUnit(out, codepoint);
        }
        return p + length;
    }
    const uint32_t surrogate = encodedSurrogate(p, available);
    // A high surrogate right before a low one would read back as one character: such a pair is no lone
    // surrogate, and only code can make it.
    if (surrogate != 0 && !(surrogate < 0xDC00 && encodedSurrogate(p + 3, available - 3) >= 0xDC00)) {
        out = writeUnit(out, surrogate);
        return p + 3;
    }
    out = writeUnit(out, 0xFFFD);
    return p + 1;
}

/// Whether a Number is an integer that its integer form holds exactly (minus zero is not: it keeps its sign
/// through the real form).
bool isExactSigned(double real, int64_t integer) noexcept {
    return real == static_cast<double>(integer) && !(integer == 0 && std::signbit(real));
}

/// Whether a Number is an integer from 2^63 to 2^64 - 1 whose integer form holds its 64 bits.
bool isExactUnsigned(double real, int64_t integer) noexcept {
    return integer < 0 && real == static_cast<double>(static_cast<uint64_t>(integer));
}

/// Writes the decimal digits `digits` (`count` of them, d.ddd) times 10^`exponent` as "%.<precision>g"
/// writes such a value: in exponent form when the exponent is below -4 or at least `precision`, else in
/// plain form; never a trailing zero after the point.
char* writeGeneral(char* out, bool negative, const char* digits, int count, int exponent,
                   int precision) noexcept {
    if (negative)
        *out++ = '-';
    if (exponent < -4 || exponent >= precision) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            std::memcpy(out, digits + 1, static_cast<std::size_t>(count - 1));
            out += count - 1;
        }
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            *out++ = '0';
        return std::to_chars(out, out + 4, magnitude).ptr;
    }
    if (exponent >= 0) {
        for (int i = 0; i <= exponent; ++i)
            *out++ = i < count ? digits[i] : '0';
        if (count > exponent + 1) {
            *out++ = '.';
            std::memcpy(out, digits + exponent + 1, static_cast<std::size_t>(count - exponent - 1));
            out += count - exponent - 1;
        }
        return out;
    }
    *out++ = '0';
    *out++ = '.';
    for (int i = 0; i < -exponent - 1; ++i)
        *out++ = '0';
    std::memcpy(out, digits, static_cast<std::size_t>(count));
    return out + count;
}

/// "%.16g", unless it loses the value; "%.17g" never does.
char* writeRealExactly(char* out, double real) noexcept {
    char* const last = out + NUMBER_BYTES;
    std::to_chars_result written = std::to_chars(out, last, real, std::chars_format::general, 16);
    double readBack = 0.0;
    std::from_chars(out, written.ptr, readBack);
    if (readBack != real)
        written = std::to_chars(out, last, real, std::chars_format::general, 17);
    return written.ptr;
}

/// A finite real that the integer forms do not hold, in the shortest of "%.16g" and "%.17g" that reads back.
///
/// The shortest digits that read back (std::to_chars) are what "%.16g" writes whenever one unit in the last
/// place of the double is below one unit of the 16th significant digit: the shortest digits then lie within
/// half a unit of the 16th digit of the value, so they are its rounding to 16 digits. When the shortest
/// digits need 17, no 16 digits read back, and they are the rounding to 17 digits. Other values (subnormal
/// ones, and those whose doubles are finer than 16 digits) take the exact way.
char* writeReal(char* out, double real) noexcept {
    if (real == 0.0 || std::fabs(real) < DBL_MIN)
        return writeRealExactly(out, real);
    char shortest[NUMBER_BYTES];
    const char* const end =
        std::to_chars(shortest, shortest + sizeof shortest, real, std::chars_format::scientific).ptr;
    const char* p = shortest;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[20];
    int count = 0;
    for (; p != end && *p != 'e'; ++p) {
        if (*p != '.')
            digits[count++] = *p;
    }
    int exponent = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
    int precision = 0;
    if (count == 17) {
        precision = 17;
    } else {
        // A power of ten may stand for a value just below it, whose digits are one decade finer.
        const int decade = count == 1 && digits[0] == '1' ? exponent - 1 : exponent;
        constexpr double LOG10_2 = 0.30102999566398119521;
        if ((std::ilogb(real) - 52) * LOG10_2 < decade - 15 - 1e-6)
            precision = 16;
    }
    if (precision == 0)
        return writeRealExactly(out, real);
    return writeGeneral(out, negative, digits, count, exponent, precision);
}

/// Text built in a buffer that grows by doubling; pieces are written through room() and commit().
class Buffer {
public:
    explicit Buffer(std::size_t initial) {
        m_text.resize(initial);
        m_cursor = m_text.data();
        m_end = m_cursor + m_text.size();
    }

    /// At least `bytes` bytes to write into.
    char* room(std::size_t bytes) {
        if (static_cast<std::size_t>(m_end - m_cursor) < bytes)
            grow(bytes);
        return m_cursor;
    }
    void commit(char* end) noexcept { m_cursor = end; }
    void put(char c) { *room(1) = c, ++m_cursor; }
    void append(const char* text, std::size_t size) {
        std::memcpy(room(size), text, size);
        m_cursor += size;
    }

    std::string take() && {
        m_text.resize(static_cast<std::size_t>(m_cursor - m_text.data()));
        return std::move(m_text);
    }

private:
    void grow(std::size_t bytes) {
        const auto used = static_cast<std::size_t>(m_cursor - m_text.data());
        m_text.resize(std::max(m_text.size() * 2, used + bytes));
        m_cursor = m_text.data() + used;
        m_end = m_text.data() + m_text.size();
    }

    std::string m_text;
    char* m_cursor;
    char* m_end;
};

/// Writes a tree straight from its nodes.
class TreeWriter {
public:
    TreeWriter(bool pretty, std::size_t expectedSize) : m_buffer(expectedSize), m_pretty(pretty) {}

    void value(const JSON& node);
    std::string take() && { return std::move(m_buffer).take(); }

private:
    void quoted(std::string_view text) {
        char* out = m_buffer.room(text.size() * ESCAPED_BYTES_PER_BYTE + 2);
        *out++ = '"';
        out = writeEscaped(out, text);
        *out++ = '"';
        m_buffer.commit(out);
    }

    /// A line feed and one tab per open container.
    void newline() {
        char* out = m_buffer.room(static_cast<std::size_t>(m_depth) + 1);
        *out++ = '\n';
        std::memset(out, '\t', static_cast<std::size_t>(m_depth));
        m_buffer.commit(out + m_depth);
    }

    void open(char bracket) {
        m_buffer.put(bracket);
        ++m_depth;
        if (m_pretty)
            newline();
    }
    void separate() {
        m_buffer.put(',');
        if (m_pretty)
            newline();
    }
    void close(char bracket) {
        --m_depth;
        if (m_pretty)
            newline();
        m_buffer.put(bracket);
    }

    Buffer m_buffer;
    bool m_pretty;
    int m_depth = 0;
};

void TreeWriter::value(const JSON& node) {
    const uint64_t meta = Access::meta(node);
    switch (meta & Access::TYPE_MASK) {
    case JSON::TYPE_NULL:
        m_buffer.append("null", 4);
        return;
    case JSON::TYPE_BOOL:
        if (Access::bits(node))
            m_buffer.append("true", 4);
        else
            m_buffer.append("false", 5);
        return;
    case JSON::TYPE_NUMBER: {
        char* out = m_buffer.room(NUMBER_BYTES);
        switch (meta & Access::KIND_MASK) {
        case Access::KIND_SIGNED:
            out = std::to_chars(out, out + NUMBER_BYTES, static_cast<int64_t>(Access::bits(node))).ptr;
            break;
        case Access::KIND_UNSIGNED:
            out = std::to_chars(out, out + NUMBER_BYTES, Access::bits(node)).ptr;
            break;
        default:
            out = writeNumber(out, Access::real(node), Access::integer(node));
            break;
        }
        m_buffer.commit(out);
        return;
    }
    case JSON::TYPE_STRING:
        quoted(Access::string(node));
        return;
    case JSON::TYPE_ARRAY: {
        const JSON::Elements& elements = Access::elements(node);
        open('[');
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (i != 0)
                separate();
            value(elements[i]);
        }
        close(']');
        return;
    }
    case JSON::TYPE_OBJECT: {
        const JSON::Members& members = Access::members(node);
        const JSON* nodes = Access::nodes(members);
        open('{');
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i != 0)
                separate();
            quoted(Access::keyOfMember(nodes[i]));
            if (m_pretty)
                m_buffer.append(": ", 2);
            else
                m_buffer.put(':');
            value(nodes[i]);
        }
        close('}');
        return;
    }
    }
}

} // namespace

char* writeEscaped(char* out, std::string_view text) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p != end) {
        // Copy the runs that need no escape whole.
        const auto* run = p;
        while (end - p >= 8 && plainEight(p))
            p += 8;
        while (p != end && BYTE_CLASSES.of[*p] == 0)
            ++p;
        std::memcpy(out, run, static_cast<std::size_t>(p - run));
        out += p - run;
        if (p == end)
            break;
        if (*p < 0x80)
            out = writeASCIIEscape(out, *p++);
        else
            p = writeNonASCII(out, p, end);
    }
    return out;
}

char* writeNumber(char* out, double real, int64_t integer) noexcept {
    if (!std::isfinite(real)) {
        std::memcpy(out, "null", 4);
        return out + 4;
    }
    if (isExactSigned(real, integer))
        return std::to_chars(out, out + NUMBER_BYTES, integer).ptr;
    if (isExactUnsigned(real, integer))
        return std::to_chars(out, out + NUMBER_BYTES, static_cast<uint64_t>(integer)).ptr;
    return writeReal(out, real);
}

void appendEscaped(std::string& out, std::string_view text) {
    const std::size_t used = out.size();
    out.resize(used + text.size() * ESCAPED_BYTES_PER_BYTE);
    char* end = writeEscaped(out.data() + used, text);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void appendNumber(std::string& out, double real, int64_t integer) {
    char buffer[NUMBER_BYTES];
    out.append(buffer, writeNumber(buffer, real, integer));
}

std::string writeText(const JSON& value, bool pretty) {
    // A parsed tree is written to about the size of its text; room for a little more saves growing.
    const std::size_t expectedSize = std::max<std::size_t>(Access::textSize(value) + 64, 256);
    TreeWriter writer(pretty, expectedSize);
    writer.value(value);
    return std::move(writer).take();
}

} // namespace util::json
