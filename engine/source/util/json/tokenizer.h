#pragma once

// The JSON tokenizer that util::JSON::parse and parseStrict run: one pass over zero-terminated text, without
// recursion, handing each token to a sink. The reader's sink builds the final nodes straight away;
// json_parse's builds the tree of json_value nodes.

#include "util/json/utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <memory>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace util::json {

/// The deepest nesting of objects and arrays the tokenizer accepts.
constexpr int MAX_DEPTH = 512;

namespace reason {
// The reasons of parse errors, shown to users as they stand.
inline const char* const UNEXPECTED_CHARACTER = "Unexpected character";
inline const char* const UNKNOWN_IDENTIFIER = "Unknown identifier";
inline const char* const MISMATCH_CLOSING = "Mismatch closing brace/bracket";
inline const char* const SECOND_ROOT = "Second root. Only one root allowed";
inline const char* const BAD_INTEGER = "Bad integer number";
inline const char* const BAD_FLOAT = "Bad float number";
inline const char* const NUMBER_OUT_OF_RANGE = "Number out of range";
inline const char* const CONTROL_CHARACTER = "Control characters not allowed in strings";
inline const char* const UNRECOGNIZED_ESCAPE = "Unrecognized escape sequence";
inline const char* const BAD_UNICODE = "Bad unicode codepoint";
inline const char* const INVALID_UTF8 = "Invalid UTF-8 in string";
inline const char* const NOT_CLOSED = "Not all objects/arrays have been properly closed";
inline const char* const TOO_DEEP = "Objects/arrays nested deeper than 512 levels";
// Strict text only.
inline const char* const EMPTY = "No JSON value: the text is empty or blank";
inline const char* const EXPECTED_VALUE = "Expected a value";
inline const char* const EXPECTED_KEY = "Expected a key in double quotes";
inline const char* const EXPECTED_COLON = "Expected a colon after the key";
inline const char* const EXPECTED_COMMA = "Expected a comma or a closing brace/bracket";
inline const char* const AFTER_DOCUMENT = "Only blanks may follow the document";
inline const char* const STRING_NOT_CLOSED = "String not closed";
} // namespace reason

/// The value of four hexadecimal digits (either case) at `p`, or -1 at the first byte that is not one;
/// never reads past a zero byte.
inline int readHex4(const char* p) {
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

/// Writes the code point as UTF-8 at `out` and returns the byte after it.
inline char* writeUTF8(char* out, uint32_t codepoint) {
    if (codepoint < 0x80) {
        *out++ = static_cast<char>(codepoint);
    } else if (codepoint < 0x800) {
        *out++ = static_cast<char>(0xC0 | codepoint >> 6);
        *out++ = static_cast<char>(0x80 | (codepoint & 0x3F));
    } else if (codepoint < 0x10000) {
        *out++ = static_cast<char>(0xE0 | codepoint >> 12);
        *out++ = static_cast<char>(0x80 | (codepoint >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (codepoint & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | codepoint >> 18);
        *out++ = static_cast<char>(0x80 | (codepoint >> 12 & 0x3F));
        *out++ = static_cast<char>(0x80 | (codepoint >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (codepoint & 0x3F));
    }
    return out;
}

/// The value of the decimal float token at `begin` that std::from_chars found out of range: a magnitude too
/// small to represent reads as zero or the nearest subnormal, as strtod reads it; too large, infinity.
inline double readOutOfRange(const char* begin) {
    // The token ends at a byte that cannot continue a number, so strtod stops where it ends. The C locale
    // keeps the full stop the decimal point whatever the process locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t());
    return strtod_l(begin, nullptr, cLocale);
}

/// The most significant digits a float token may have for plainFloat: all of them fit in 64 bits.
constexpr int MAX_PLAIN_DIGITS = 19;

/// 2^exponent, for an exponent of a normal double (-1022 to 1023).
inline double powerOfTwo(int exponent) {
    const uint64_t bits = static_cast<uint64_t>(1023 + exponent) << 52;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

/// Sets `value` to mantissa x 10^exponent rounded to the nearest double (ties to even), as std::from_chars
/// rounds the same number, for a power of ten up to 27 either way, where 5^27 still fits in 64 bits:
/// - a mantissa of at most 2^53 and a power up to 22 either way: both are exact doubles, so one rounded
///   multiplication or division gives the value;
/// - a positive power: mantissa x 5^power is an exact 128-bit integer, which the conversion to double rounds
///   once; the factor 2^power is exact;
/// - a negative power: the mantissa, shifted up as far as 128 bits allow, divided by 5^-power gives a
///   quotient of at least 63 bits, whose lowest bit is set when the division leaves a remainder (the exact
///   value then lies above the quotient, never on a halfway point); the conversion rounds that once and the
///   factor 2^(-shift + power) is exact.
/// @return false, leaving `value` alone, for other powers.
inline bool plainFloat(uint64_t mantissa, int64_t power, double& value) {
    static constexpr double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    static constexpr int MAX_POWER = 27;
    static constexpr auto POWERS_OF_FIVE = [] {
        std::array<uint64_t, MAX_POWER + 1> powers{};
        powers[0] = 1;
        for (int i = 1; i <= MAX_POWER; ++i)
            powers[i] = powers[i - 1] * 5;
        return powers;
    }();
    if (power < -MAX_POWER || power > MAX_POWER)
        return false;
    const auto exponent = static_cast<int>(power);
    if (mantissa <= uint64_t{1} << 53 && exponent >= -22 && exponent <= 22) {
        const auto exact = static_cast<double>(mantissa);
        value = exponent < 0 ? exact / POWERS_OF_TEN[-exponent] : exact * POWERS_OF_TEN[exponent];
        return true;
    }
    __extension__ typedef unsigned __int128 uint128;
    if (exponent >= 0) {
        const uint128 exact = static_cast<uint128>(mantissa) * POWERS_OF_FIVE[exponent];
        value = static_cast<double>(exact) * powerOfTwo(exponent);
        return true;
    }
    const int shift = 64 + __builtin_clzll(mantissa) - 1; // the numerator just below 2^128
    const uint128 numerator = static_cast<uint128>(mantissa) << shift;
    const uint64_t divisor = POWERS_OF_FIVE[-exponent];
    uint128 quotient = numerator / divisor;
    if (numerator - quotient * divisor != 0)
        quotient |= 1;
    value = static_cast<double>(quotient) * powerOfTwo(exponent - shift);
    return true;
}

/// Exponents are counted exactly up to this size, and stay at it beyond: far more than the digits of any
/// text, so that a number with a larger exponent is judged as huge or as nearly zero as it is.
constexpr int64_t EXPONENT_BOUND = 100000000000000000; // 10^17

/// `power` with the decimal digit `digit` appended, or `power` itself from EXPONENT_BOUND on.
inline int64_t appendExponentDigit(int64_t power, char digit) {
    return power < EXPONENT_BOUND ? power * 10 + (digit - '0') : power;
}

/// Whether mantissa x 10^power is a whole number, for a mantissa below 10^19 (MAX_PLAIN_DIGITS digits).
inline bool plainWhole(uint64_t mantissa, int64_t power) {
    static constexpr auto POWERS_OF_TEN = [] {
        std::array<uint64_t, MAX_PLAIN_DIGITS> powers{};
        powers[0] = 1;
        for (int i = 1; i < MAX_PLAIN_DIGITS; ++i)
            powers[i] = powers[i - 1] * 10;
        return powers;
    }();
    if (power >= 0 || mantissa == 0)
        return true;
    return -power < MAX_PLAIN_DIGITS && mantissa % POWERS_OF_TEN[static_cast<std::size_t>(-power)] == 0;
}

/// Whether `value` is a whole number (finite, as every double the tokenizer reads).
inline bool wholeDouble(double value) {
    return std::fabs(value) >= 0x1p52 || static_cast<double>(static_cast<int64_t>(value)) == value;
}

/// What the digits of a float token tell exactly, whatever their number: whether it is a whole number, and
/// the magnitude of its whole part, truncated toward zero.
struct Decimal {
    bool negative = false;
    bool whole = true;         ///< no digit but 0 after the point once the exponent is applied
    bool magnitudeFits = true; ///< the magnitude of the whole part is below 2^64
    uint64_t magnitude = 0;    ///< the magnitude of the whole part, when it fits
};

/// Reads the float token from `begin` to `end` (-?d*(.d*)?([eE][+-]?d+)?, as std::from_chars or readNumber
/// has checked it) exactly: "9007199254740993.0" and "90071992547409930e-1" are whole, of magnitude
/// 9007199254740993, which no double holds; "0.5", "1e-400" and "9007199254740993.5" are not, of whole
/// parts 0, 0 and 9007199254740993.
inline Decimal readDecimal(const char* begin, const char* end) {
    Decimal decimal;
    decimal.negative = *begin == '-';
    if (decimal.negative)
        ++begin;
    const char* stop = begin; // the end of the digits and the point
    while (stop < end && *stop != 'e' && *stop != 'E')
        ++stop;
    int64_t power = 0;
    if (stop < end) {
        const char* q = stop + 1;
        const bool negativePower = *q == '-';
        if (*q == '+' || *q == '-')
            ++q;
        for (; q < end; ++q)
            power = appendExponentDigit(power, *q);
        power = negativePower ? -power : power;
    }
    // The digits, the point left out, counted from 0: the first and the last that are not 0, and how many
    // come before the point.
    int64_t count = 0;
    int64_t first = -1;
    int64_t last = -1;
    int64_t beforePoint = -1;
    for (const char* q = begin; q < stop; ++q) {
        if (*q == '.') {
            beforePoint = count;
            continue;
        }
        if (*q != '0') {
            first = first < 0 ? count : first;
            last = count;
        }
        ++count;
    }
    if (first < 0)
        return decimal; // zero
    // The number is the digits from `first` to `last` times 10^scale; its whole part has wholeDigits digits
    // (none when it is below 1). Bounded by EXPONENT_BOUND and the size of the text, none of these overflows.
    const int64_t fractionDigits = beforePoint < 0 ? 0 : count - beforePoint;
    const int64_t scale = power - fractionDigits + (count - 1 - last);
    decimal.whole = scale >= 0;
    const int64_t wholeDigits = last - first + 1 + scale;
    if (wholeDigits > 20) {
        decimal.magnitudeFits = false;
        return decimal;
    }
    uint64_t magnitude = 0;
    bool overflow = false;
    int64_t taken = 0; // digits of the whole part taken so far
    int64_t index = 0;
    for (const char* q = begin; q < stop && taken < wholeDigits; ++q) {
        if (*q == '.' || index++ < first)
            continue;
        overflow |= __builtin_mul_overflow(magnitude, 10, &magnitude) |
                    __builtin_add_overflow(magnitude, static_cast<uint64_t>(*q - '0'), &magnitude);
        ++taken;
    }
    for (; taken < wholeDigits; ++taken)
        overflow |= __builtin_mul_overflow(magnitude, 10, &magnitude);
    decimal.magnitudeFits = !overflow;
    decimal.magnitude = overflow ? 0 : magnitude;
    return decimal;
}

/// What the two readings of a text share: the sink, the end of the text, the error, and the reading of
/// strings, whose bytes both readings take alike. Built once per sink, its loops over the bytes of strings
/// are the same code in the loose and in the strict reading, which therefore read strings at one speed.
template <class Sink>
class StringReader {
public:
    const char* errorPosition() const { return m_errorPosition; }
    const char* errorReason() const { return m_errorReason; }

protected:
    explicit StringReader(Sink& sink) : m_sink(sink) {}

#if defined(__SSE2__)
    static constexpr int PLAIN_STEP = 16;
#else
    static constexpr int PLAIN_STEP = 8;
#endif
    /// What the plain runs of one string tell of its bytes that are not ASCII, so that they need not stop
    /// at each: most such bytes in data files are letters of two bytes, which the runs check as they go.
    struct NonASCII {
        /// Some byte may not be UTF-8: the string's bytes are checked one by one once it ends.
        bool unsure = false;
        /// 1 when the last byte looked at is the first of a character of two bytes.
        unsigned lead = 0;
    };
    /// How many of the PLAIN_STEP bytes at `p` are plain string bytes before the first that ends or
    /// interrupts the run (a quote, a backslash or a control byte): PLAIN_STEP when none does. Tells
    /// `nonASCII` of the plain bytes.
    static int plainBytes(const char* p, NonASCII& nonASCII) {
#if defined(__SSE2__)
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // A byte up to 31 is its own unsigned minimum with 31.
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(31)), bytes);
        const __m128i special =
            _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                               _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
        const int plain = mask == 0 ? PLAIN_STEP : __builtin_ctz(mask);
        // Signed, the bytes from 0x80 to 0xBF (continuations) are below -64, the leads of two bytes (0xC2 to
        // 0xDF) from -62 to -33. A plain run of well-formed characters of one and two bytes has each of its
        // bytes from 0x80 on either such a lead or the continuation right after one.
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
        const auto continuations =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(-64))));
        const auto leads = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
            _mm_cmpgt_epi8(bytes, _mm_set1_epi8(-63)), _mm_cmplt_epi8(bytes, _mm_set1_epi8(-32)))));
        const unsigned expected = leads << 1 | nonASCII.lead; // where continuations must be, one more bit
        const unsigned run = (1u << plain) - 1;
        const unsigned after = expected >> plain & 1; // a lead right before the end of the run
        const bool stopped = plain < PLAIN_STEP;
        nonASCII.unsure |= (((high ^ (leads | expected)) | (expected & ~continuations)) & run) != 0 ||
                           (stopped && after != 0);
        nonASCII.lead = stopped ? 0 : after;
        return plain;
#else
        constexpr uint64_t ONES = 0x0101010101010101ull;
        constexpr uint64_t HIGHS = 0x8080808080808080ull;
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const auto zeroByte = [](uint64_t v) { return (v - ONES) & ~v & HIGHS; };
        // Each test may flag a byte after one it flags rightly, never one before: the lowest flag is right.
        // Bytes from 128 on are never flagged as control bytes.
        const uint64_t flags =
            (zeroByte(word ^ ONES * '"') | zeroByte(word ^ ONES * '\\') | ((word - ONES * 0x20) & ~word)) &
            HIGHS;
        // The first byte in memory is the lowest (little-endian).
        const int plain = flags == 0 ? PLAIN_STEP : __builtin_ctzll(flags) / 8;
        const uint64_t run = plain == PLAIN_STEP ? ~uint64_t{0} : (uint64_t{1} << 8 * plain) - 1;
        nonASCII.unsure |= (word & HIGHS & run) != 0;
        return plain;
#endif
    }
    /// The first byte from `p` on that is not a plain string byte (see plainBytes).
    const char* skipPlain(const char* p, NonASCII& nonASCII) const {
        while (m_end - p >= PLAIN_STEP) {
            const int plain = plainBytes(p, nonASCII);
            p += plain;
            if (plain < PLAIN_STEP)
                return p;
        }
        for (; isPlain(*p); ++p)
            nonASCII.unsure |= static_cast<unsigned char>(*p) >= 0x80;
        return p;
    }
    /// Whether `c` goes into a string as it stands: neither a quote, a backslash nor a control byte.
    static bool isPlain(char c) {
        return static_cast<unsigned char>(c) >= 32 && c != '"' && c != '\\';
    }
    /// Checks that the bytes of a string read so far, from `start` to `stop`, are UTF-8, unless the plain
    /// runs found them so; an error in them comes before any other in the string.
    /// @return false after recording the error.
    bool checkUTF8(const char* start, const char* stop, const NonASCII& nonASCII) {
        if (!nonASCII.unsure && nonASCII.lead == 0)
            return true;
        const char* invalid = firstInvalidUTF8(start, stop);
        if (invalid)
            fail(invalid, reason::INVALID_UTF8);
        return !invalid;
    }

    /// Records the error; gives null, for `return fail(...)`.
    std::nullptr_t fail(const char* position, const char* why) {
        m_errorPosition = position;
        m_errorReason = why;
        return nullptr;
    }

    /// Where the decoded bytes of a string go: m_decoded, or the sink's room for a string value.
    struct Output {
        char* begin;
        char* out; ///< the next byte to write
        char* limit;
        bool inSink; ///< the room is the sink's
    };
    /// Decodes the string whose content starts at `start`, the bytes before `in` plain (as `nonASCII` tells
    /// of them) and not yet written, into `output`. @return the byte that ends it: its closing quote, or the
    ///         end of the text; null on an error.
    const char* decode(const char* start, const char* in, NonASCII nonASCII, Output& output);
    /// Makes room for `bytes` more bytes at output.out than there is, keeping those written.
    void makeRoom(Output& output, std::size_t bytes);

    Sink& m_sink;
    const char* m_end = nullptr; ///< the end of the text, a zero byte
    /// The bytes of the latest string with escapes that the sink does not take in place, decoded, in a
    /// buffer of m_decodedCapacity bytes that is never cleared (strings are decoded into it one after the
    /// other).
    std::unique_ptr<char[]> m_decoded;
    std::size_t m_decodedCapacity = 0;
    const char* m_errorPosition = nullptr;
    const char* m_errorReason = nullptr;
};

/// Runs over the text and hands its tokens to a Sink:
///
/// - open(bool object), close(bool object): a container begins, ends;
/// - key(std::string_view): a string read as a key (there was no pending key and the container is an
///   object); the sink keeps it as the pending key, which names the next value or container, wherever that
///   goes (a key left without a value when its object closes survives the close);
/// - string(std::string_view), integer(int64_t), unsignedInteger(uint64_t), real(double), boolean(bool),
///   null(): a value, which uses up the pending key;
/// - cutReal(double value, bool wholeFits, int64_t whole): a number written with a fraction whose double,
///   `value`, is a whole number ("1e-400", "9007199254740993.5"): `whole` is the exact whole part, truncated
///   toward zero, when `wholeFits` (it lies in the signed 64-bit range);
/// - wholeBelowRange(): a whole number written as a float below -2^63 whose double is -2^63
///   ("-9223372036854775809.0" down to "-9223372036854776832.0"), which real(-2^63) would give as INT64_MIN.
///
/// Each of these calls names the reading as its template argument (`m_sink.template open<STRICT>(object)`):
/// a sink may skip for strict text what only loose text needs. Texts given to key() and string() are decoded
/// (UTF-8) and valid only during the call. A sink whose
/// STRINGS_IN_PLACE is true takes string values in the room it gives instead, which spares copying them
/// again: openString(std::size_t size, char*& limit) opens a string value with room for at least `size`
/// bytes up to `limit`; growString(char* bytes, std::size_t used, std::size_t size, char*& limit) gives it
/// room for at least `size` bytes, moving the `used` ones written; closeString(char* bytes, std::size_t
/// size) is the value, of `size` bytes. A string left open by an error is never closed.
///
/// Loose (STRICT false), it takes what util::JSON::parse documents: commas and colons may be missing, doubled
/// or trailing, a lone minus reads 0, leading zeros are allowed, and the root must be an object or an array.
/// STRICT, it takes the grammar of RFC 8259 and nothing else: one value of any type at the root, a colon
/// after each key and a comma between values exactly, numbers of the form -?(0|[1-9]d*)(.d+)?([eE][+-]?d+)?,
/// every string closed, and nothing but blanks after the root.
template <class Sink, bool STRICT = false>
class Tokenizer : public StringReader<Sink> {
public:
    explicit Tokenizer(Sink& sink) : StringReader<Sink>(sink) {}

    /// Reads the text from `p`, its first non-blank byte, to `end`, the zero byte that ends it: the tokenizer
    /// looks at up to eight bytes at once before it. A zero byte before `end` is a byte like any other, which
    /// no token may hold (a string refuses it as a control character; anywhere else it is unexpected).
    /// @return whether it holds one complete root; otherwise errorPosition(), errorReason() and errorLine()
    ///         tell what went wrong.
    bool run(const char* p, const char* end);

    /// The line of the error, counted from 1 at the start of the text run() was given.
    int errorLine() const { return m_line; }

private:
    using Base = StringReader<Sink>;
    using Base::checkUTF8;
    using Base::decode;
    using Base::fail;
    using Base::m_decoded;
    using Base::m_decodedCapacity;
    using Base::m_end;
    using Base::m_sink;
    using Base::PLAIN_STEP;
    using Base::skipPlain;
    using typename Base::NonASCII;
    using typename Base::Output;

    static bool isBlank(char c) {
        return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\t' || c == '\n' || c == '\r');
    }
    /// Whether `c` ends a number token (the zero byte that ends the text included).
    static bool endsNumber(char c) {
        return c == ',' || c == ']' || c == '}' ||
               (static_cast<unsigned char>(c) <= ' ' && (isBlank(c) || c == '\0'));
    }

    bool inObject() const { return m_depth > 0 && m_objects[m_depth - 1]; }

    /// What strict text may hold next, as bits, so that a token checks all the states that take it at once.
    enum Expect : unsigned {
        VALUE = 1,         ///< a value: the root, or after a colon, or after a comma in an array
        FIRST_VALUE = 2,   ///< a value or the end of the array just opened
        KEY = 4,           ///< a key: after a comma in an object
        FIRST_KEY = 8,     ///< a key or the end of the object just opened
        COLON = 16,        ///< the colon after a key
        NEXT_MEMBER = 32,  ///< a comma or the end of the object, after a member's value
        NEXT_ELEMENT = 64, ///< a comma or the end of the array, after an element
        END = 128,         ///< nothing but blanks: the root is complete
    };
    /// What strict text may hold after a value in the container open now (END at the top).
    Expect afterValue() const { return m_depth == 0 ? END : inObject() ? NEXT_MEMBER : NEXT_ELEMENT; }
    /// Records the error of a token that strict text may not hold where it may hold `expect`; gives false.
    bool unexpected(const char* position, unsigned expect) {
        const char* why = expect & (VALUE | FIRST_VALUE)          ? reason::EXPECTED_VALUE
                          : expect & (KEY | FIRST_KEY)            ? reason::EXPECTED_KEY
                          : expect & COLON                        ? reason::EXPECTED_COLON
                          : expect & (NEXT_MEMBER | NEXT_ELEMENT) ? reason::EXPECTED_COMMA
                                                                  : reason::AFTER_DOCUMENT;
        fail(position, why);
        return false;
    }

    /// The tokens by their first byte; each gives the byte after the token, or null on an error.
    const char* openContainer(const char* p);
    const char* closeContainer(const char* p);
    const char* readString(const char* p);
    const char* readNumber(const char* p);
    /// The float token from `p` to `end`.
    const char* readFloat(const char* p, const char* end);
    /// Gives the sink `value`, read from the float token from `p` to `end`. A double that is not a whole
    /// number is given as it stands; a whole one may have rounded a whole number beyond 2^53 or dropped a
    /// fraction, which the token tells (giveWhole).
    [[gnu::always_inline]] void giveReal(const char* p, const char* end, double value) {
        if (__builtin_expect(wholeDouble(value), 0))
            giveWhole(p, end, value);
        else
            m_sink.template real<STRICT>(value);
    }
    /// Gives the sink the whole double `value`, read from the float token from `p` to `end`, as the token
    /// spells it: a whole number that a double cannot hold but 64 bits can (signed, or unsigned from 2^63
    /// on) as that integer, so that it keeps all its digits as an integer token does; a number with a
    /// fraction as a cut real with its exact whole part; a whole number below -2^63 whose double is -2^63
    /// as such (wholeBelowRange); any other as a real.
    [[gnu::noinline]] void giveWhole(const char* p, const char* end, double value);
    const char* readLiteral(const char* p);

    bool m_objects[MAX_DEPTH]; ///< for each open container, outermost first: whether it is an object
    int m_depth = 0;
    bool m_hasRoot = false;
    bool m_pendingKey = false;
    int m_line = 1; ///< the line being read (line feeds between tokens)
};

template <class Sink, bool STRICT>
bool Tokenizer<Sink, STRICT>::run(const char* p, const char* end) {
    m_end = end;
    // The caller has skipped the leading blanks: a zero byte here is no token.
    if (*p == '\0')
        return fail(p, reason::UNEXPECTED_CHARACTER), false;
    // Strict text checks each token against what may come here (`expect`), and sets what may come after it;
    // `after` is what may come after a value in the container open now. Both stay in registers.
    [[maybe_unused]] unsigned expect = VALUE;
    [[maybe_unused]] unsigned after = END;
    for (;;) {
        switch (*p) {
        case '{':
        case '[':
            if constexpr (STRICT) {
                if (!(expect & (VALUE | FIRST_VALUE)))
                    return unexpected(p, expect);
                const bool object = *p == '{';
                expect = object ? FIRST_KEY : FIRST_VALUE;
                after = object ? NEXT_MEMBER : NEXT_ELEMENT;
            }
            p = openContainer(p);
            break;
        case '}':
        case ']':
            if constexpr (STRICT) {
                if (!(expect & (FIRST_KEY | FIRST_VALUE | NEXT_MEMBER | NEXT_ELEMENT)))
                    return unexpected(p, expect);
            }
            p = closeContainer(p);
            if constexpr (STRICT) {
                if (p) {
                    after = afterValue();
                    expect = after;
                }
            }
            break;
        case '"':
            if constexpr (STRICT) {
                if (expect & (KEY | FIRST_KEY))
                    expect = COLON;
                else if (expect & (VALUE | FIRST_VALUE))
                    expect = after;
                else
                    return unexpected(p, expect);
            }
            p = readString(p);
            break;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            if constexpr (STRICT) {
                if (!(expect & (VALUE | FIRST_VALUE)))
                    return unexpected(p, expect);
                expect = after;
            }
            p = readNumber(p);
            break;
        case 't':
        case 'f':
        case 'n':
            if constexpr (STRICT) {
                if (!(expect & (VALUE | FIRST_VALUE)))
                    return unexpected(p, expect);
                expect = after;
            }
            p = readLiteral(p);
            break;
        case ',':
            if constexpr (STRICT) {
                if (!(expect & (NEXT_MEMBER | NEXT_ELEMENT)))
                    return unexpected(p, expect);
                expect = expect == NEXT_MEMBER ? KEY : VALUE;
            } else {
                if (m_depth == 0)
                    return fail(p, reason::UNEXPECTED_CHARACTER), false;
            }
            ++p;
            break;
        case ':':
            if constexpr (STRICT) {
                if (!(expect & COLON))
                    return unexpected(p, expect);
                expect = VALUE;
            } else {
                if (!inObject())
                    return fail(p, reason::UNEXPECTED_CHARACTER), false;
            }
            ++p;
            break;
        default:
            if constexpr (STRICT) {
                if (expect & END)
                    return unexpected(p, expect);
            }
            return fail(p, reason::UNEXPECTED_CHARACTER), false;
        }
        if (!p)
            return false;

        for (; isBlank(*p); ++p) {
            if (*p == '\n')
                ++m_line;
        }
        if (p == end)
            return m_depth > 0 ? (fail(p, reason::NOT_CLOSED), false) : true;
    }
}

template <class Sink, bool STRICT>
const char* Tokenizer<Sink, STRICT>::openContainer(const char* p) {
    if (m_depth == 0 && m_hasRoot)
        return fail(p + 1, reason::SECOND_ROOT);
    if (m_depth == MAX_DEPTH)
        return fail(p, reason::TOO_DEEP);
    const bool object = *p == '{';
    m_sink.template open<STRICT>(object);
    m_pendingKey = false;
    m_hasRoot = true;
    m_objects[m_depth++] = object;
    return p + 1;
}

template <class Sink, bool STRICT>
const char* Tokenizer<Sink, STRICT>::closeContainer(const char* p) {
    // A pending key survives the close and names the next value, wherever that goes.
    const bool object = *p == '}';
    if (m_depth == 0 || m_objects[m_depth - 1] != object)
        return fail(p, reason::MISMATCH_CLOSING);
    --m_depth;
    m_sink.template close<STRICT>(object);
    return p + 1;
}

template <class Sink, bool STRICT>
const char* Tokenizer<Sink, STRICT>::readString(const char* p) {
    // Loose text holds values only inside its root; strict text may be one scalar.
    if (!STRICT && m_depth == 0)
        return fail(p, reason::UNEXPECTED_CHARACTER);
    const char* const start = p + 1;
    const bool isKey = !m_pendingKey && inObject();
    m_pendingKey = isKey;
    if constexpr (Sink::STRINGS_IN_PLACE) {
        // A value is copied as it is read, straight into the sink's room.
        if (!isKey) {
            Output output{};
            output.begin = m_sink.openString(PLAIN_STEP * 4, output.limit);
            output.out = output.begin;
            output.inSink = true;
            const char* in = decode(start, start, NonASCII{}, output);
            if (!in)
                return nullptr;
            // At the end of the text the string is left unclosed (see below).
            if (STRICT && *in != '"')
                return fail(p, reason::STRING_NOT_CLOSED);
            m_sink.template closeString<STRICT>(output.begin,
                                                static_cast<std::size_t>(output.out - output.begin));
            return *in == '"' ? in + 1 : in;
        }
    }
    // Plain bytes are given as they stand in the text; those of a string with escapes are decoded.
    NonASCII nonASCII;
    const char* in = skipPlain(start, nonASCII);
    std::string_view text;
    if (*in == '\\') {
        Output output{m_decoded.get(), m_decoded.get(), m_decoded.get() + m_decodedCapacity, false};
        in = decode(start, in, nonASCII, output);
        if (!in)
            return nullptr;
        text = std::string_view(output.begin, static_cast<std::size_t>(output.out - output.begin));
    } else {
        if (!checkUTF8(start, in, nonASCII))
            return nullptr;
        if (*in != '"' && in != m_end)
            return fail(start, reason::CONTROL_CHARACTER);
        text = std::string_view(start, static_cast<std::size_t>(in - start));
    }
    // At the end of the text the string is left unclosed; the open container reports it, or, in strict
    // text, the string.
    if (*in == '"')
        ++in;
    else if (STRICT)
        return fail(p, reason::STRING_NOT_CLOSED);
    if (isKey)
        m_sink.template key<STRICT>(text);
    else if constexpr (!Sink::STRINGS_IN_PLACE)
        m_sink.template string<STRICT>(text);
    return in;
}

template <class Sink>
void StringReader<Sink>::makeRoom(Output& output, std::size_t bytes) {
    const auto used = static_cast<std::size_t>(output.out - output.begin);
    const std::size_t size =
        std::max({static_cast<std::size_t>(output.limit - output.begin) * 2, used + bytes, std::size_t{64}});
    if constexpr (Sink::STRINGS_IN_PLACE) {
        if (output.inSink) {
            output.begin = m_sink.growString(output.begin, used, size, output.limit);
            output.out = output.begin + used;
            return;
        }
    }
    std::unique_ptr<char[]> grown(new char[size]);
    if (used > 0)
        std::memcpy(grown.get(), output.begin, used);
    m_decoded = std::move(grown);
    m_decodedCapacity = size;
    output.begin = m_decoded.get();
    output.out = output.begin + used;
    output.limit = output.begin + size;
}

template <class Sink>
const char* StringReader<Sink>::decode(const char* start, const char* in, NonASCII nonASCII, Output& output) {
    // The decoded bytes are written through a pointer, kept apart from `output` (which the bytes written
    // could alias) but at a change of room; each step first makes room for what it may write.
    char* out = output.out;
    char* limit = output.limit;
    const auto room = [&](std::size_t bytes) {
        if (static_cast<std::size_t>(limit - out) < bytes) {
            output.out = out;
            makeRoom(output, bytes);
            out = output.out;
            limit = output.limit;
        }
    };
    // An error in an escape comes after one in the bytes before it.
    const auto failAfterUTF8 = [&](const char* position, const char* why) -> std::nullptr_t {
        if (checkUTF8(start, in, nonASCII))
            fail(position, why);
        return nullptr;
    };
    // The escapes of one byte, by the byte after the backslash; zero for the others.
    static constexpr auto SIMPLE_ESCAPES = [] {
        std::array<char, 256> escapes{};
        escapes['"'] = '"';
        escapes['/'] = '/';
        escapes['\\'] = '\\';
        escapes['b'] = '\b';
        escapes['f'] = '\f';
        escapes['n'] = '\n';
        escapes['r'] = '\r';
        escapes['t'] = '\t';
        return escapes;
    }();
    if (in != start) {
        room(static_cast<std::size_t>(in - start));
        std::memcpy(out, start, static_cast<std::size_t>(in - start));
        out += in - start;
    }
    for (;;) {
        // Plain runs go over PLAIN_STEP bytes at a time (all of them copied, the output moving on by the
        // plain ones).
        while (m_end - in >= PLAIN_STEP) {
            room(PLAIN_STEP);
            const int plain = plainBytes(in, nonASCII);
            std::memcpy(out, in, PLAIN_STEP);
            out += plain;
            in += plain;
            if (plain < PLAIN_STEP)
                break;
        }
        for (; isPlain(*in); ++in) {
            room(1);
            nonASCII.unsure |= static_cast<unsigned char>(*in) >= 0x80;
            *out++ = *in;
        }

        room(8); // an escape writes at most four bytes
        const auto c = static_cast<unsigned char>(*in);
        if (c != '\\') {
            // The end of the string, a control byte or the end of the text.
            if (c != '"' && in != m_end)
                return failAfterUTF8(start, reason::CONTROL_CHARACTER);
            if (!checkUTF8(start, in, nonASCII))
                return nullptr;
            output.out = out;
            return in;
        }
        const char simple = SIMPLE_ESCAPES[static_cast<unsigned char>(in[1])];
        if (simple != 0) {
            *out++ = simple;
            in += 2;
            continue;
        }
        if (in[1] != 'u')
            return failAfterUTF8(start, reason::UNRECOGNIZED_ESCAPE);
        const int unit = readHex4(in + 2);
        if (unit < 0)
            return failAfterUTF8(in, reason::BAD_UNICODE);
        uint32_t codepoint = static_cast<uint32_t>(unit);
        // A high surrogate escape followed by a low one is one character.
        if (unit >= 0xD800 && unit <= 0xDBFF && in[6] == '\\' && in[7] == 'u') {
            const int low = readHex4(in + 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                codepoint = 0x10000 + ((codepoint - 0xD800) << 10) + static_cast<uint32_t>(low - 0xDC00);
                in += 6;
            }
        }
        out = writeUTF8(out, codepoint);
        in += 6;
    }
}

template <class Sink, bool STRICT>
const char* Tokenizer<Sink, STRICT>::readNumber(const char* p) {
    if (!STRICT && m_depth == 0)
        return fail(p, reason::UNEXPECTED_CHARACTER);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };

    // An integer: an optional minus, then decimal digits. Loose, a lone minus reads as 0 and leading zeros
    // are allowed; strict, there is at least one digit and a leading zero is the only one.
    const bool negative = *p == '-';
    const char* const digits = negative ? p + 1 : p;
    const char* end = digits;
    uint64_t magnitude = 0;
    bool overflow = false;
    int significant = 0; // digits from the first that is not zero
    for (; digit(*end); ++end) {
        overflow |= __builtin_mul_overflow(magnitude, 10, &magnitude) |
                    __builtin_add_overflow(magnitude, static_cast<uint64_t>(*end - '0'), &magnitude);
        significant += magnitude != 0;
    }
    if constexpr (STRICT) {
        if (end == digits || (*digits == '0' && end - digits > 1)) {
            const bool isFloat = *end == '.' || *end == 'e' || *end == 'E';
            return fail(p, isFloat ? reason::BAD_FLOAT : reason::BAD_INTEGER);
        }
    }
    if (endsNumber(*end)) {
        constexpr auto maxSigned = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        if (overflow || (negative && magnitude > maxSigned + 1))
            return fail(p, reason::NUMBER_OUT_OF_RANGE);
        if (negative)
            m_sink.template integer<STRICT>(magnitude == 0 ? 0 : -static_cast<int64_t>(magnitude - 1) - 1);
        else if (magnitude > maxSigned)
            m_sink.template unsignedInteger<STRICT>(magnitude); // from 2^63 on, as an unsigned integer
        else
            m_sink.template integer<STRICT>(static_cast<int64_t>(magnitude));
        m_pendingKey = false;
        return end;
    }

    // A float of the plain form -?d+(.d*)?([eE][+-]?d+)? with at most 19 significant digits, the case of
    // nearly every number in data files: its digits and power of ten go straight to the double when
    // plainFloat can round them exactly, and its bytes to std::from_chars otherwise. Strict, a point and an
    // exponent each have at least one digit after them.
    if (*end == '.' || *end == 'e' || *end == 'E') {
        bool plain = !overflow && significant <= MAX_PLAIN_DIGITS && end != digits;
        uint64_t mantissa = magnitude;
        int64_t exponent = 0;
        if (*end == '.') {
            for (++end; digit(*end); ++end) {
                --exponent;
                if (mantissa == 0 && *end == '0')
                    continue;
                if (++significant > MAX_PLAIN_DIGITS)
                    plain = false;
                else
                    mantissa = mantissa * 10 + static_cast<uint64_t>(*end - '0');
            }
            if (STRICT && exponent == 0)
                return fail(p, reason::BAD_FLOAT);
        }
        if (*end == 'e' || *end == 'E') {
            ++end;
            const bool negativePower = *end == '-';
            if (*end == '+' || *end == '-')
                ++end;
            if (STRICT && !digit(*end))
                return fail(p, reason::BAD_FLOAT);
            plain = plain && digit(*end);
            int64_t power = 0;
            for (; digit(*end); ++end)
                power = appendExponentDigit(power, *end);
            exponent += negativePower ? -power : power;
        }
        if (plain && endsNumber(*end)) {
            double value = 0.0;
            if (mantissa != 0 && !plainFloat(mantissa, exponent, value))
                return readFloat(p, end);
            value = negative ? -value : value;
            // Below 2^52, a fraction of at most 15 significant digits lies farther from a whole number than
            // half a step of its double, which is then whole exactly when the number is, and is the number
            // itself ("12.0", "1e2"); so is a whole double below 2^53 of a whole mantissa and power. The
            // token tells what any other whole double stands for.
            const double size = std::fabs(value);
            if (__builtin_expect(significant > 15 || size >= 0x1p52, 0) && wholeDouble(value) &&
                !(size < 0x1p53 && plainWhole(mantissa, exponent)))
                giveWhole(p, end, value);
            else
                m_sink.template real<STRICT>(value);
            m_pendingKey = false;
            return end;
        }
        if constexpr (STRICT) {
            // A float of the grammar that plainFloat does not round; anything more is no number.
            if (!endsNumber(*end))
                return fail(p, reason::BAD_FLOAT);
            return readFloat(p, end);
        }
    }
    if constexpr (STRICT) {
        return fail(p, reason::BAD_INTEGER);
    }

    // Any other token runs to the first blank, comma, bracket or the end; a fraction or an exponent makes it
    // a float, which std::from_chars reads.
    end = p;
    bool isFloat = false;
    for (; !endsNumber(*end); ++end) {
        if (*end == '.' || *end == 'e' || *end == 'E')
            isFloat = true;
    }
    if (!isFloat)
        return fail(p, reason::BAD_INTEGER);
    return readFloat(p, end);
}

template <class Sink, bool STRICT>
const char* Tokenizer<Sink, STRICT>::readFloat(const char* p, const char* end) {
    double value = 0.0;
    const auto [stop, error] = std::from_chars(p, end, value);
    if (stop != end || (error != std::errc() && error != std::errc::result_out_of_range))
        return fail(p, reason::BAD_FLOAT);
    if (error == std::errc::result_out_of_range) {
        value = readOutOfRange(p);
        if (std::isinf(value))
            return fail(p, reason::NUMBER_OUT_OF_RANGE);
    }
    if (!std::isfinite(value))
        return fail(p, reason::BAD_FLOAT);
    giveReal(p, end, value);
    m_pendingKey = false;
    return end;
}

template <class Sink, bool STRICT>
void Tokenizer<Sink, STRICT>::giveWhole(const char* p, const char* end, double value) {
    const Decimal decimal = readDecimal(p, end);
    constexpr auto maxSigned = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    const uint64_t magnitude = decimal.magnitude;
    if (decimal.whole) {
        // Below 2^53 the double is the number itself.
        if (std::fabs(value) >= 0x1p53 && decimal.magnitudeFits) {
            if (!decimal.negative) {
                if (magnitude > maxSigned)
                    m_sink.template unsignedInteger<STRICT>(magnitude);
                else
                    m_sink.template integer<STRICT>(static_cast<int64_t>(magnitude));
                return;
            }
            if (magnitude <= maxSigned + 1) {
                m_sink.template integer<STRICT>(-static_cast<int64_t>(magnitude - 1) - 1);
                return;
            }
        }
        // Below -2^63 the double stays -2^63 down to -9223372036854776832: only the token tells such a
        // number from INT64_MIN.
        if (value == -0x1p63)
            m_sink.template wholeBelowRange<STRICT>();
        else
            m_sink.template real<STRICT>(value);
        return;
    }
    const bool fits = decimal.magnitudeFits && magnitude <= maxSigned + (decimal.negative ? 1 : 0);
    int64_t whole = 0;
    if (fits && magnitude != 0)
        whole = decimal.negative ? -static_cast<int64_t>(magnitude - 1) - 1 : static_cast<int64_t>(magnitude);
    m_sink.template cutReal<STRICT>(value, fits, whole);
}

template <class Sink, bool STRICT>
const char* Tokenizer<Sink, STRICT>::readLiteral(const char* p) {
    if (!STRICT && m_depth == 0)
        return fail(p, reason::UNEXPECTED_CHARACTER);
    const char* word = *p == 't' ? "true" : *p == 'f' ? "false" : "null";
    const char* q = p;
    // The zero byte that ends the text differs from every letter, so the comparison stops there.
    for (; *word; ++word, ++q) {
        if (*q != *word)
            return fail(p, reason::UNKNOWN_IDENTIFIER);
    }
    if (*p == 'n')
        m_sink.template null<STRICT>();
    else
        m_sink.template boolean<STRICT>(*p == 't');
    m_pendingKey = false;
    return q;
}

} // namespace util::json
