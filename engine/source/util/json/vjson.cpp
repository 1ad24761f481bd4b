#include "util/json/vjson.h"

#include "util/json/block_allocator.h"
#include "util/json/utf8.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <new>

namespace util::json {

namespace {

// The reasons of parse errors, shown to users as they stand.
const char* const UNEXPECTED_CHARACTER = "Unexpected character";
const char* const UNKNOWN_IDENTIFIER = "Unknown identifier";
const char* const MISMATCH_CLOSING = "Mismatch closing brace/bracket";
const char* const SECOND_ROOT = "Second root. Only one root allowed";
const char* const BAD_INTEGER = "Bad integer number";
const char* const BAD_FLOAT = "Bad float number";
const char* const NUMBER_OUT_OF_RANGE = "Number out of range";
const char* const CONTROL_CHARACTER = "Control characters not allowed in strings";
const char* const UNRECOGNIZED_ESCAPE = "Unrecognized escape sequence";
const char* const BAD_UNICODE = "Bad unicode codepoint";
const char* const INVALID_UTF8 = "Invalid UTF-8 in string";
const char* const NOT_CLOSED = "Not all objects/arrays have been properly closed";
const char* const TOO_DEEP = "Objects/arrays nested deeper than 512 levels";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/// Whether `c` ends a number token (the zero byte that ends the text included).
bool endsNumber(char c) {
    return isBlank(c) || c == ',' || c == ']' || c == '}' || c == '\0';
}

/// The value of four hexadecimal digits (either case) at `p`, or -1 at the first byte that is not one;
/// never reads past a zero byte.
int readHex4(const char* p) {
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

/// The value of the decimal float token at `begin` that std::from_chars found out of range: a magnitude too
/// small to represent reads as zero or the nearest subnormal, as strtod reads it; too large, infinity.
double readOutOfRange(const char* begin) {
    // The token ends at a byte that cannot continue a number, so strtod stops where it ends. The C locale
    // keeps the full stop the decimal point whatever the process locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t());
    return strtod_l(begin, nullptr, cLocale);
}

/// Writes the code point as UTF-8 at `out` and returns the byte after it.
char* writeUTF8(char* out, uint32_t codepoint) {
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

/// One run of json_parse: the state of the walk and the error it stopped at.
class Tokenizer {
public:
    explicit Tokenizer(block_allocator& arena) : m_arena(arena) {}

    /// The root, or null with the error set.
    json_value* run(char* source);

    char* errorPos() const { return m_errorPos; }
    const char* errorReason() const { return m_errorReason; }
    int errorLine() const { return m_line; }

private:
    /// Records the error; gives null, for `return fail(...)`.
    std::nullptr_t fail(char* pos, const char* reason) {
        m_errorPos = pos;
        m_errorReason = reason;
        return nullptr;
    }

    /// A node of `type` named by the pending key (which is used up), appended to the current container.
    json_value* addNode(json_type type);

    /// The tokens by their first byte; each returns the byte after the token, or null on an error.
    char* openContainer(char* p);
    char* closeContainer(char* p);
    char* readString(char* p);
    char* readNumber(char* p);
    char* readLiteral(char* p);

    /// Decodes the string whose content starts at `p` in place. @return the byte after the closing quote, or
    /// the zero byte that ended the text inside the string; null on an error.
    char* decodeString(char* p);

    block_allocator& m_arena;
    json_value* m_root = nullptr;
    json_value* m_open[MAX_DEPTH];   ///< the open containers, outermost first
    int m_depth = 0;                 ///< the number of open containers
    json_value* m_current = nullptr; ///< the container receiving values; null before the root and after it
    char* m_pendingName = nullptr;   ///< a key read but not yet given to a value
    std::size_t m_pendingNameLength = 0;
    std::size_t m_stringLength = 0; ///< the bytes of the string decodeString decoded last
    int m_line = 1;                 ///< the line being read, counted from 1 (line feeds outside strings)
    char* m_errorPos = nullptr;
    const char* m_errorReason = nullptr;
};

json_value* Tokenizer::run(char* p) {
    // The caller has skipped the leading blanks: a zero byte here is no token.
    if (*p == '\0')
        return fail(p, UNEXPECTED_CHARACTER);
    for (;;) {
        switch (*p) {
        case '{':
        case '[':
            p = openContainer(p);
            break;
        case '}':
        case ']':
            p = closeContainer(p);
            break;
        case '"':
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
            p = readNumber(p);
            break;
        case 't':
        case 'f':
        case 'n':
            p = readLiteral(p);
            break;
        case ',':
            if (!m_current)
                return fail(p, UNEXPECTED_CHARACTER);
            ++p;
            break;
        case ':':
            if (!m_current || m_current->type != JSON_OBJECT)
                return fail(p, UNEXPECTED_CHARACTER);
            ++p;
            break;
        default:
            return fail(p, UNEXPECTED_CHARACTER);
        }
        if (!p)
            return nullptr;

        for (; isBlank(*p); ++p) {
            if (*p == '\n')
                ++m_line;
        }
        if (*p == '\0')
            return m_current ? fail(p, NOT_CLOSED) : m_root;
    }
}

json_value* Tokenizer::addNode(json_type type) {
    json_value* node = new (m_arena.custommalloc(sizeof(json_value))) json_value();
    node->type = type;
    node->name = m_pendingName;
    node->name_length = m_pendingNameLength;
    m_pendingName = nullptr;
    m_pendingNameLength = 0;
    if (m_current) {
        if (m_current->last_child)
            m_current->last_child->next_sibling = node;
        else
            m_current->first_child = node;
        m_current->last_child = node;
    }
    return node;
}

char* Tokenizer::openContainer(char* p) {
    if (!m_current && m_root)
        return fail(p + 1, SECOND_ROOT);
    if (m_depth == MAX_DEPTH)
        return fail(p, TOO_DEEP);
    json_value* node = addNode(*p == '{' ? JSON_OBJECT : JSON_ARRAY);
    if (!m_root)
        m_root = node;
    m_open[m_depth++] = node;
    m_current = node;
    return p + 1;
}

char* Tokenizer::closeContainer(char* p) {
    // A pending key survives the close and names the next value, wherever that goes.
    if (!m_current || m_current->type != (*p == '}' ? JSON_OBJECT : JSON_ARRAY))
        return fail(p, MISMATCH_CLOSING);
    --m_depth;
    m_current = m_depth > 0 ? m_open[m_depth - 1] : nullptr;
    return p + 1;
}

char* Tokenizer::readString(char* p) {
    if (!m_current)
        return fail(p, UNEXPECTED_CHARACTER);
    char* text = p + 1;
    char* next = decodeString(text);
    if (!next)
        return nullptr;
    if (!m_pendingName && m_current->type == JSON_OBJECT) {
        m_pendingName = text;
        m_pendingNameLength = m_stringLength;
    } else {
        json_value* node = addNode(JSON_STRING);
        node->string_value = text;
        node->string_length = m_stringLength;
    }
    return next;
}

char* Tokenizer::decodeString(char* const start) {
    char* out = start;
    char* in = start;
    for (;;) {
        const unsigned char c = static_cast<unsigned char>(*in);
        if (c == '\0') {
            *out = '\0';
            m_stringLength = static_cast<std::size_t>(out - start);
            return in;
        }
        if (c < 32)
            return fail(start, CONTROL_CHARACTER);
        if (c == '"') {
            *out = '\0';
            m_stringLength = static_cast<std::size_t>(out - start);
            return in + 1;
        }
        if (c >= 0x80) {
            const int length = utf8SequenceLength(reinterpret_cast<const unsigned char*>(in));
            if (length == 0)
                return fail(in, INVALID_UTF8);
            for (int i = 0; i < length; ++i)
                *out++ = *in++;
            continue;
        }
        if (c != '\\') {
            *out++ = *in++;
            continue;
        }
        switch (in[1]) {
        case '"':
        case '/':
        case '\\':
            *out++ = in[1];
            break;
        case 'b':
            *out++ = '\b';
            break;
        case 'f':
            *out++ = '\f';
            break;
        case 'n':
            *out++ = '\n';
            break;
        case 'r':
            *out++ = '\r';
            break;
        case 't':
            *out++ = '\t';
            break;
        case 'u': {
            const int unit = readHex4(in + 2);
            if (unit < 0)
                return fail(in, BAD_UNICODE);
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
            continue;
        }
        default:
            return fail(start, UNRECOGNIZED_ESCAPE);
        }
        in += 2;
    }
}

char* Tokenizer::readNumber(char* p) {
    if (!m_current)
        return fail(p, UNEXPECTED_CHARACTER);
    char* end = p;
    bool isFloat = false;
    for (; !endsNumber(*end); ++end) {
        if (*end == '.' || *end == 'e' || *end == 'E')
            isFloat = true;
    }

    if (isFloat) {
        double value = 0.0;
        const auto [stop, error] = std::from_chars(p, end, value);
        if (stop != end || (error != std::errc() && error != std::errc::result_out_of_range))
            return fail(p, BAD_FLOAT);
        if (error == std::errc::result_out_of_range) {
            value = readOutOfRange(p);
            if (std::isinf(value))
                return fail(p, NUMBER_OUT_OF_RANGE);
        }
        if (!std::isfinite(value))
            return fail(p, BAD_FLOAT);
        addNode(JSON_FLOAT)->float_value = value;
        return end;
    }

    // An integer: an optional minus (a lone one reads as 0), then decimal digits, leading zeros allowed.
    const bool negative = *p == '-';
    uint64_t magnitude = 0;
    bool overflow = false;
    for (const char* digit = negative ? p + 1 : p; digit != end; ++digit) {
        if (*digit < '0' || *digit > '9')
            return fail(p, BAD_INTEGER);
        const auto value = static_cast<uint64_t>(*digit - '0');
        if (magnitude > (std::numeric_limits<uint64_t>::max() - value) / 10)
            overflow = true;
        magnitude = magnitude * 10 + value;
    }
    constexpr auto maxSigned = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (overflow || (negative && magnitude > maxSigned + 1))
        return fail(p, NUMBER_OUT_OF_RANGE);

    if (negative) {
        addNode(JSON_INT)->int_value = magnitude == 0 ? 0 : -static_cast<int64_t>(magnitude - 1) - 1;
    } else {
        // Above 2^63 - 1 the node keeps the 64 bits, as an unsigned integer does in a Number.
        addNode(magnitude > maxSigned ? JSON_UINT : JSON_INT)->int_value = static_cast<int64_t>(magnitude);
    }
    return end;
}

char* Tokenizer::readLiteral(char* p) {
    if (!m_current)
        return fail(p, UNEXPECTED_CHARACTER);
    const char* word = *p == 't' ? "true" : *p == 'f' ? "false" : "null";
    char* q = p;
    // The zero byte that ends the text differs from every letter, so the comparison stops there.
    for (; *word; ++word, ++q) {
        if (*q != *word)
            return fail(p, UNKNOWN_IDENTIFIER);
    }
    if (*p == 'n') {
        addNode(JSON_NULL);
    } else {
        addNode(JSON_BOOL)->int_value = *p == 't' ? 1 : 0;
    }
    return q;
}

} // namespace

json_value* json_parse(char* source, char** error_pos, const char** error_desc, int* error_line,
                       block_allocator* allocator) {
    Tokenizer tokenizer(*allocator);
    json_value* root = tokenizer.run(source);
    if (!root && tokenizer.errorReason()) {
        *error_pos = tokenizer.errorPos();
        *error_desc = tokenizer.errorReason();
        *error_line = tokenizer.errorLine();
    }
    return root;
}

} // namespace util::json
