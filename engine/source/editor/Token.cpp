/*
 * Cuts one token at a time out of a line of text. Token::extract skips blanks, lets the first
 * character choose between value, operator and word, fills the token's fields and returns where
 * the next call should start. END comes back both after the last token and on an error, so a
 * caller has to look at `kind` to tell them apart. Numbers are read without a sign and held at
 * INT_MAX when they are too large.
 */
#include <editor/detail/Token.h>

#include <climits>
#include <cmath>
#include <cstdint>

namespace editor::detail {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isWordCharacter(char c) {
    return isLetter(c) || isDigit(c) || c == '_';
}

// Has to list the same characters as the switch in extractOperator, whose default branch takes
// whatever is left for a colon.
bool isOperatorStart(char c) {
    switch (c) {
    case '(':
    case ')':
    case ',':
    case '.':
    case ':':
    case '=':
    case '[':
    case ']':
        return true;
    default:
        return false;
    }
}

/// The value of a hexadecimal digit, or -1.
int hexDigit(char c) {
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// Adds one digit to a run accumulated in 64 bits; the run stops growing once past the int range.
void accumulate(std::int64_t& value, int base, int digit) {
    // The last step starts from at most INT_MAX, so even in base 16 the result stays far inside 64
    // bits, yet above INT_MAX, where clampToInt can still see the overflow.
    if (value <= INT_MAX)
        value = value * base + digit;
}

int clampToInt(std::int64_t value) {
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Turns a position at the end of the text into END, so that a caller's loop stops without asking
// for one more token.
unsigned long nextOrEnd(const std::string& text, unsigned long position) {
    return position >= text.size() ? Token::END : position;
}

} // namespace

// On an empty or blank rest, END is returned with `kind` left as it was; `blanks` still holds the
// number of characters skipped.
unsigned long Token::extract(const std::string& line, unsigned long position) {
    blanks = 0;
    while (position < line.size() && isBlank(line[position])) {
        ++position;
        ++blanks;
    }
    if (position >= line.size())
        return END;

    const char c = line[position];
    if (isDigit(c) || c == '"') {
        // Provisional: extractValue replaces it with INTEGER, STRING, FLOAT or ERROR.
        kind = VALUE;
        return extractValue(line, position);
    }
    if (isOperatorStart(c)) {
        kind = OPERATOR;
        return extractOperator(line, position);
    }
    if (isLetter(c) || c == '_') {
        kind = WORD;
        const unsigned long start = position;
        while (position < line.size() && isWordCharacter(line[position]))
            ++position;
        text.assign(line, start, position - start);
        return nextOrEnd(line, position);
    }
    kind = ERROR;
    text = "<unexpected character>";
    return END;
}

unsigned long Token::extractValue(const std::string& line, unsigned long position) {
    kind = INTEGER;
    const char c = line[position];
    if (c == '0' && position + 1 == line.size())
        return END;

    if (c == '0' && line[position + 1] == 'x') {
        position += 2;
        if (position >= line.size()) {
            kind = ERROR;
            text = "<invalid hex value>";
            return END;
        }
        std::int64_t value = 0;
        for (; position < line.size() && hexDigit(line[position]) >= 0; ++position)
            accumulate(value, 16, hexDigit(line[position]));
        intValue = clampToInt(value);
        return nextOrEnd(line, position);
    }

    if (c == '"') {
        kind = STRING;
        // The next quote ends the string, as there are no escapes. The text is stored without its
        // quotes.
        const std::string::size_type close = line.find('"', position + 1);
        if (close == std::string::npos) {
            kind = ERROR;
            text = "<invalid string>";
            return END;
        }
        text.assign(line, position + 1, close - position - 1);
        return nextOrEnd(line, close + 1);
    }

    std::int64_t whole = 0;
    for (; position < line.size() && isDigit(line[position]); ++position)
        accumulate(whole, 10, line[position] - '0');
    intValue = clampToInt(whole);
    // An integer fills both number fields, so it can be read as a float too. It also serves as the
    // result for a point with no digit after it, as in "3.)".
    floatValue = static_cast<float>(intValue);
    if (position >= line.size())
        return END;
    if (line[position] != '.')
        return position;
    ++position;
    if (position >= line.size()) {
        kind = ERROR;
        text = "<invalid float value>";
        return END;
    }

    kind = FLOAT;
    // Digits beyond what 64 bits hold exactly cannot change a float: they are read and dropped.
    constexpr std::int64_t FRACTION_LIMIT = 100000000000000000; // 10^17
    std::int64_t fraction = 0;
    int digits = 0;
    for (; position < line.size() && isDigit(line[position]); ++position) {
        // The last digit is taken below 10^17, so the fraction stays under 10^18 and fits in 64
        // bits.
        if (fraction < FRACTION_LIMIT) {
            fraction = fraction * 10 + (line[position] - '0');
            ++digits;
        }
    }
    // Digits are counted apart from their value so that leading zeros weigh in: "1.05" gives
    // fraction 5 and digits 2, hence 1 + 5/100.
    if (digits > 0)
        floatValue = static_cast<float>(intValue + static_cast<double>(fraction) / std::pow(10.0, digits));
    return nextOrEnd(line, position);
}

unsigned long Token::extractOperator(const std::string& line, unsigned long position) {
    int length = 1;
    switch (line[position]) {
    case '(':
        operatorCode = OPEN;
        break;
    case ')':
        operatorCode = CLOSE;
        break;
    case ',':
        operatorCode = COMMA;
        break;
    case '.':
        operatorCode = DOT;
        break;
    case '=':
        operatorCode = ASSIGN;
        break;
    case '[':
        operatorCode = OPEN_INDEX;
        break;
    case ']':
        operatorCode = CLOSE_INDEX;
        break;
    default: // ':'
        // Of the operators, "::" alone takes two characters; a single colon is an error.
        if (position + 1 < line.size() && line[position + 1] == ':') {
            operatorCode = SCOPE;
            length = 2;
            break;
        }
        kind = ERROR;
        operatorCode = NONE;
        text = "<unsupported operator>";
        return END;
    }
    text.assign(line, position, static_cast<unsigned long>(length));
    return nextOrEnd(line, position + static_cast<unsigned long>(length));
}

} // namespace editor::detail
