/*
 * Supplies the basic parsers that larger ones are built from: signed integers, identifiers, single
 * characters, fixed strings and the end of input. Each reads at state.position, moves it past what
 * it accepts and returns either a value or a ParseError. A failure does not move the position
 * back, so a caller that wants to try something else must save it first. Slices point into the
 * input text and are valid only as long as that text is.
 */
#include <climits>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <parsers/Parsers.h>

namespace parsers {
namespace {

// Compares plain character ranges, so the locale plays no part and a negative char is simply no
// digit, where std::isdigit would need a cast first.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/// A failure whose text `buildText()` makes only when the state is not quiet.
template <class T, class BuildText>
ParseResult<T> fail(const ParseState& state, BuildText buildText) {
    // The text is built before this returns, so the callers' lambdas may capture locals by
    // reference and still see the position at which parsing failed.
    return detail::failure<T>(ParseError{state.quiet ? std::string() : std::string(buildText())});
}

std::string quoted(char c) {
    return std::string("'") + c + "'";
}

// Reads an optional '-' and then as many digits as follow. A '+' is refused, and "12x" gives 12
// with the position left on 'x'. After a failure the position may already be past the sign or some
// digits.
ParseResult<int> parseInt(ParseState& state) {
    if (state.atEnd())
        return fail<int>(state, [] { return "Expected signed integer, got end of input."; });

    const bool negative = *state.position == '-';
    if (negative) {
        ++state.position;
        if (state.atEnd())
            return fail<int>(state,
                             [] { return "Expected signed integer, got '-' followed by end of input."; });
    }
    // Without a digit there is no number: "%" alone must not read as 0.
    if (!isDigit(*state.position)) {
        return fail<int>(state, [&] {
            const std::string found = quoted(*state.position);
            return "Expected signed integer, got " + (negative ? "'-' followed by " + found : found);
        });
    }

    // The value is kept on its own side of zero so that INT_MIN, whose magnitude
    // has no positive int, reads without overflowing.
    int value = 0;
    while (!state.atEnd() && isDigit(*state.position)) {
        const int digit = *state.position - '0';
        if (negative) {
            // The first test keeps value * 10 in range, the second the subtraction. With a 32-bit
            // int and value -214748364, digit 8 passes, since -2147483640 is not below INT_MIN +
            // 8, and gives INT_MIN; digit 9 is refused.
            if (value < INT_MIN / 10 || value * 10 < INT_MIN + digit)
                return fail<int>(state, [] { return "Integer overflow"; });
            value = value * 10 - digit;
        } else {
            // The mirror image: from 214748364, digit 7 gives INT_MAX, while digit 8 is refused
            // because 2147483640 is above INT_MAX - 8.
            if (value > INT_MAX / 10 || value * 10 > INT_MAX - digit)
                return fail<int>(state, [] { return "Integer overflow"; });
            value = value * 10 + digit;
        }
        ++state.position;
    }
    return detail::success(value);
}

ParseResult<Slice> parseIdentifier(ParseState& state) {
    if (state.atEnd())
        return fail<Slice>(state, [] { return "Expected identifier, got end of input."; });
    const char* const begin = state.position;
    // Checked before anything is consumed, so a failed identifier leaves the position where it
    // was.
    if (!isLetter(*begin) && *begin != '_')
        return fail<Slice>(state,
                           [&] { return "Expected identifier-begin-character, got " + quoted(*begin); });

    ++state.position;
    while (!state.atEnd() &&
           (isLetter(*state.position) || isDigit(*state.position) || *state.position == '_'))
        ++state.position;
    return detail::success(Slice{begin, state.position});
}

ParseResult<char> parseChar(ParseState& state, const char& c) {
    if (state.atEnd())
        return fail<char>(state, [&] { return "Expected " + quoted(c) + " but got end of input."; });
    if (*state.position != c) {
        return fail<char>(state,
                          [&] { return "Expected " + quoted(c) + " but got " + quoted(*state.position); });
    }
    ++state.position;
    return detail::success(c);
}

ParseResult<int> parseEof(ParseState& state) {
    if (state.atEnd())
        return detail::success(0);
    return fail<int>(state, [&] { return "Expected end of input, got " + quoted(*state.position); });
}

} // namespace

constexpr Parser<int, ParseFunction<int>> int_(&parseInt);
constexpr Parser<Slice, ParseFunction<Slice>> identifier(&parseIdentifier);
constexpr Parser<int, ParseFunction<int>> eof(&parseEof);

Parser<char, Context<char, char>> lit(char c) {
    return detail::makeParser<char>(c, &parseChar);
}

namespace detail {

// Matches character by character and stops at the first difference: for "null" against "nuts" the
// position ends on the 't', past the matched "nu". An empty text succeeds with an empty slice.
ParseResult<Slice> parseString(ParseState& state, const char* const& text) {
    const char* const begin = state.position;
    for (const char* expected = text; *expected != '\0'; ++expected) {
        if (state.atEnd()) {
            return fail<Slice>(state, [&] {
                return "Expected " + quoted(*expected) + " but got end of input while parsing \"" + text +
                       "\"";
            });
        }
        if (*state.position != *expected) {
            return fail<Slice>(state, [&] {
                return "Expected " + quoted(*expected) + " but got " + quoted(*state.position) +
                       " while parsing \"" + text + "\"";
            });
        }
        ++state.position;
    }
    return success(Slice{begin, state.position});
}

void throwParseFailure(const ParseError& error, const std::string& text) {
    // The error names only the fault, so the whole input is added here, as in: Expected end of
    // input, got 'x' in the string "12x".
    throw lang::Exception(lang::Format("{0} in the string \"{1}\"", error.text, text));
}

} // namespace detail
} // namespace parsers
