#include "util/json/text.h"

#include "util/json/arena.h"
#include "util/json/utf8.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <util/JSON.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

/// The bytes plainBytes looks at once.
#if defined(__SSE2__)
constexpr int PLAIN_STEP = 16;
#else
constexpr int PLAIN_STEP = 8;
#endif

/// How many of the PLAIN_STEP bytes at `p` are written as they are (printable ASCII other than ", / and \)
/// before the first that is not: PLAIN_STEP when all are.
int plainBytes(const unsigned char* p) noexcept {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed, bytes from 128 on are below 32 too.
    const __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(32)), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(127))),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8('/'))),
                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
    const int mask = _mm_movemask_epi8(special);
    return mask == 0 ? PLAIN_STEP : __builtin_ctz(static_cast<unsigned>(mask));
#else
    constexpr uint64_t ONES = 0x0101010101010101ull;
    constexpr uint64_t HIGHS = 0x8080808080808080ull;
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const auto zeroByte = [](uint64_t v) { return (v - ONES) & ~v & HIGHS; };
    // Bytes below 32, or from 127 on (127 + 1 sets the high bit). Each test may flag a byte above (after) one
    // it flags rightly, never one before: the lowest flag is right.
    const uint64_t outside = ((word - ONES * 0x20) & ~word) | word | (word + ONES);
    const uint64_t flags =
        (zeroByte(word ^ ONES * '"') | zeroByte(word ^ ONES * '/') | zeroByte(word ^ ONES * '\\') | outside) &
        HIGHS;
    return flags == 0 ? PLAIN_STEP : __builtin_ctzll(flags) / 8;
#endif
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
    if (p[0] >= 0xC2 && p[0] < 0xE0 && available >= 2 && (p[1] & 0xC0) == 0x80) {
        // Two bytes, the most common case (Latin letters with accents).
        out = writeUnit(out, (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu));
        return p + 2;
    }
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

/// Whether the decimal d.ddd x 10^`exponent` (`count` digits, up to 16) lies closer to `value` (positive)
/// than half a unit of the 16th significant digit of values of `decade`, worked out exactly in 128-bit
/// integers; false when the numbers are too large or too small for that (the caller then takes the exact
/// way).
bool withinHalfUnit(double value, const char* digits, int count, int exponent, int decade) noexcept {
    static constexpr uint64_t POWERS_OF_TEN[] = {1ull,
                                                 10ull,
                                                 100ull,
                                                 1000ull,
                                                 10000ull,
                                                 100000ull,
                                                 1000000ull,
                                                 10000000ull,
                                                 100000000ull,
                                                 1000000000ull,
                                                 10000000000ull,
                                                 100000000000ull,
                                                 1000000000000ull,
                                                 10000000000000ull,
                                                 100000000000000ull,
                                                 1000000000000000ull,
                                                 10000000000000000ull,
                                                 100000000000000000ull,
                                                 1000000000000000000ull,
                                                 10000000000000000000ull};
    // value = mantissa * 2^binary, the decimal = significand * 10^(exponent - count + 1), half a unit of the
    // 16th digit = 10^unit / 2.
    int binary = 0;
    const auto mantissa = static_cast<uint64_t>(std::ldexp(std::frexp(value, &binary), 53));
    binary -= 53;
    const int unit = decade - 15;
    const int scale = exponent - count + 1 - unit; // the decimal is significand * 10^scale units
    if (binary >= 0 || unit > 0 || -unit > 19 || -binary > 66 || scale < 0 || scale > 16)
        return false;
    uint64_t significand = 0;
    for (int i = 0; i < count; ++i)
        significand = significand * 10 + static_cast<uint64_t>(digits[i] - '0');
    // Both sides times 2 * 10^-unit * 2^-binary: |2 mantissa 10^-unit - 2 significand 10^scale 2^-binary| <
    // 2^-binary.
    __extension__ typedef unsigned __int128 Wide;
    const Wide twiceValue = Wide{mantissa} * POWERS_OF_TEN[-unit] * 2;
    const Wide twiceDecimal = (Wide{significand} * POWERS_OF_TEN[scale] * 2) << -binary;
    const Wide difference = twiceValue > twiceDecimal ? twiceValue - twiceDecimal : twiceDecimal - twiceValue;
    return difference < (Wide{1} << -binary);
}

/// A finite real that the integer forms do not hold, in the shortest of "%.16g" and "%.17g" that reads back.
///
/// The shortest digits that read back (std::to_chars) are what "%.16g" writes whenever one unit in the last
/// place of the double is below one unit of the 16th significant digit: the shortest digits then lie within
/// half a unit of the 16th digit of the value, so they are its rounding to 16 digits. When the shortest
/// digits need 17, no 16 digits read back, and they are the rounding to 17 digits. Other values (subnormal
/// ones, and those whose doubles are finer than 16 digits) take the exact way.
/// Writes `real` (neither integral nor tiny nor huge) when a decimal of at most eight places reads back as
/// it and is its rounding to 16 digits, the case of most numbers in data files; gives null otherwise. The
/// decimal comes from scaling by a power of ten: cheaper than finding the shortest digits in general.
char* writeShortDecimal(char* out, double real) noexcept {
    static constexpr double POWERS_OF_TEN[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    const double magnitude = std::fabs(real);
    if (!(magnitude >= 1e-4 && magnitude < 1e15))
        return nullptr;
    for (int places = 1; places <= 8; ++places) {
        const double scaled = std::nearbyint(magnitude * POWERS_OF_TEN[places]);
        if (scaled >= 0x1p53)
            return nullptr;
        // The decimal and the power are exact doubles, so the division rounds them to the double the
        // decimal reads as.
        if (scaled == 0.0 || scaled / POWERS_OF_TEN[places] != magnitude)
            continue;
        char digits[20];
        char* const end = std::to_chars(digits, digits + sizeof digits, static_cast<uint64_t>(scaled)).ptr;
        int count = static_cast<int>(end - digits);
        const int exponent = count - 1 - places;
        while (count > 1 && digits[count - 1] == '0')
            --count;
        const int decade = count == 1 && digits[0] == '1' ? exponent - 1 : exponent;
        if (!withinHalfUnit(magnitude, digits, count, exponent, decade))
            return nullptr;
        return writeGeneral(out, real < 0, digits, count, exponent, 16);
    }
    return nullptr;
}

char* writeReal(char* out, double real) noexcept {
    if (real == 0.0 || std::fabs(real) < DBL_MIN)
        return writeRealExactly(out, real);
    if (char* written = writeShortDecimal(out, real))
        return written;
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
        if ((std::ilogb(real) - 52) * LOG10_2 < decade - 15 - 1e-6 ||
            withinHalfUnit(std::fabs(real), digits, count, exponent, decade))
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

    /// The nodes of a tree lie wherever their blocks went: ask for what a node points to (a block of nodes, a
    /// string) a few nodes ahead of writing it.
    static constexpr std::size_t PREFETCH_DISTANCE = 6;
    static void prefetch(const JSON& node) {
        const uint64_t type = Access::meta(node) & Access::TYPE_MASK;
        if (type >= JSON::TYPE_STRING)
            __builtin_prefetch(reinterpret_cast<const void*>(Access::bits(node) & ~uint64_t{1}));
    }
    static void prefetchFirst(const JSON* nodes, std::size_t size) {
        for (std::size_t i = 0; i < size && i < PREFETCH_DISTANCE; ++i)
            prefetch(nodes[i]);
    }

    Buffer m_buffer;
    bool m_pretty;
    int m_depth = 0;
};

/// The most bytes writeCutNumber writes: the 309 digits of the largest double, a sign and a fraction.
constexpr std::size_t CUT_NUMBER_BYTES = 340;

/// Writes a Number read from text that its double misstates at `out` (room for CUT_NUMBER_BYTES), as a text
/// that reads back as the same Number. One with a fraction that its whole double lost (JSON::cutNumber): its
/// whole part, then a fraction that rounds to the same double. A whole number below -2^63 whose double is
/// -2^63 (JSON::WHOLE_BELOW_RANGE): the double's own digits, "-9.223372036854776e+18", which lie below -2^63.
char* writeCutNumber(char* out, const JSON& node) noexcept {
    const double real = Access::real(node);
    if (Access::meta(node) & Access::WHOLE_BELOW_RANGE)
        return writeReal(out, real);
    const uint64_t kind = Access::meta(node) & Access::KIND_MASK;
    const int64_t whole = Access::integer(node);
    const auto append = [&out](std::string_view text) {
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    };
    // The whole part goes through snprintf: another use of std::to_chars for integers would cost the
    // common numbers its inlining in TreeWriter::value.
    const auto appendWhole = [&out, whole] { out += std::snprintf(out, 24, "%" PRId64, whole); };
    if (kind == Access::KIND_SIGNED) {
        // From 2^53 on, half a step above the whole part rounds as any fraction does (JSON::realForm).
        appendWhole();
        append(".5");
    } else if (kind == Access::KIND_ROUNDED_AWAY) {
        if (whole == 0 && real < 0)
            append("-");
        appendWhole();
        append(".99999999999999999999");
    } else if (real == 0) {
        append(std::signbit(real) ? "-1e-400" : "1e-400"); // below the least double
    } else if (std::fabs(real) < 0x1p53) {
        appendWhole();
        append(".00000000000000000001");
    } else if (real == -0x1p63) {
        append("-9223372036854775809.5"); // half a unit beyond would still have a whole part of 64 bits
    } else {
        // A whole part beyond 64 bits: the double's own digits and half a unit, far below half its step.
        out = std::to_chars(out, out + CUT_NUMBER_BYTES, real, std::chars_format::fixed, 0).ptr;
        append(".5");
    }
    return out;
}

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
        char* out = m_buffer.room(CUT_NUMBER_BYTES);
        switch (meta & Access::NUMBER_FORM) {
        case Access::KIND_SIGNED:
            out = std::to_chars(out, out + NUMBER_BYTES, static_cast<int64_t>(Access::bits(node))).ptr;
            break;
        case Access::KIND_UNSIGNED:
            out = std::to_chars(out, out + NUMBER_BYTES, Access::bits(node)).ptr;
            break;
        case Access::KIND_DOUBLE:
            out = writeNumber(out, Access::real(node), Access::integer(node));
            break;
        default: // a fraction, or a whole number below the signed range, that the double lost
            out = writeCutNumber(out, node);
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
        const JSON* nodes = elements.data();
        const std::size_t size = elements.size();
        prefetchFirst(nodes, size);
        open('[');
        for (std::size_t i = 0; i < size; ++i) {
            if (i != 0)
                separate();
            if (i + PREFETCH_DISTANCE < size)
                prefetch(nodes[i + PREFETCH_DISTANCE]);
            value(nodes[i]);
        }
        close(']');
        return;
    }
    case JSON::TYPE_OBJECT: {
        const JSON::Members& members = Access::members(node);
        const JSON* nodes = Access::nodes(members);
        const std::size_t size = members.size();
        prefetchFirst(nodes, size);
        open('{');
        for (std::size_t i = 0; i < size; ++i) {
            if (i != 0)
                separate();
            if (i + PREFETCH_DISTANCE < size)
                prefetch(nodes[i + PREFETCH_DISTANCE]);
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
        // Plain bytes go over a step at a time: the whole step is copied, the output moves on by the plain
        // ones.
        if (end - p >= PLAIN_STEP) {
            const int plain = plainBytes(p);
            std::memcpy(out, p, PLAIN_STEP);
            out += plain;
            p += plain;
            if (plain == PLAIN_STEP)
                continue;
        }
        const unsigned char c = *p;
        if (BYTE_CLASSES.of[c] == 0) {
            *out++ = static_cast<char>(c);
            ++p;
        } else if (c < 0x80) {
            out = writeASCIIEscape(out, c);
            ++p;
        } else {
            p = writeNonASCII(out, p, end);
        }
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

void appendCutNumber(std::string& out, const JSON& number) {
    char buffer[CUT_NUMBER_BYTES];
    out.append(buffer, writeCutNumber(buffer, number));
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
