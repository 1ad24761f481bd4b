#pragma once

#include <cstddef>
#include <parsers/ParseError.h>
#include <parsers/ParseState.h>
#include <parsers/Parser.h>
#include <parsers/Slice.h>
#include <string>

/// Parser combinators for short texts.
///
/// Leaves read an integer, an identifier, a literal or the end of the input;
/// `a >> b`, `a << b` and `a & b` run two parsers in sequence and keep the
/// second value, the first value or both; `p.map(f)` transforms a value and
/// `p.kleeneStar()` repeats a parser. Parsers never throw for bad input: they
/// return a ParseError. parsers::parse() runs a parser over a whole text and
/// throws on failure.
///
/// ```
/// // "std::string" -> the slice of the whole qualified name
/// static const parsers::Parser<parsers::Slice> qualifiedName =
///     (parsers::identifier & (parsers::lit("::") >> parsers::identifier).kleeneStar())
///         .map([](const auto& parts) {
///             const char* end = parts.second.empty() ? parts.first.end : parts.second.back().end;
///             return parsers::Slice{parts.first.begin, end};
///         })
///     << parsers::eof;
/// parsers::Slice name = parsers::parse(qualifiedName, text);
/// ```
namespace parsers {

/// A signed 32-bit decimal integer: an optional "-" and at least one digit.
/// No "+" sign; values outside the int range fail with "Integer overflow".
extern const Parser<int, ParseFunction<int>> int_;

/// A letter or "_" followed by any letters, digits and "_" (ASCII only).
extern const Parser<Slice, ParseFunction<Slice>> identifier;

/// The end of the input; its value is always 0.
extern const Parser<int, ParseFunction<int>> eof;

namespace detail {

ParseResult<Slice> parseString(ParseState& state, const char* const& text);

[[noreturn]] void throwParseFailure(const ParseError& error, const std::string& text);

} // namespace detail

/// The character `c`, yielded as its value.
Parser<char, Context<char, char>> lit(char c);

/// The text `text`, yielded as the slice of the input it matched. On a mismatch
/// the matched prefix stays consumed. The parser keeps a pointer to `text`, so
/// it takes a string literal (or another array that outlives the parser).
template <std::size_t N>
Parser<Slice, Context<const char*, Slice>> lit(const char (&text)[N]) {
    return detail::makeParser<Slice>(static_cast<const char*>(text), &detail::parseString);
}

/// Runs `parser` over `text` and returns its value; slices in it point into `text`.
///
/// The parser need not read the whole text: end a grammar with parsers::eof when
/// it must.
/// @throws lang::Exception "<error> in the string "<text>"" when the parser fails.
/// @throws std::bad_function_call when `parser` is an empty Parser<T>.
template <class T, class Impl>
T parse(const Parser<T, Impl>& parser, const std::string& text) {
    ParseState state(text);
    ParseResult<T> result = parser(state);
    if (result.isLeft())
        detail::throwParseFailure(result.left(), text);
    return std::move(result.right());
}

} // namespace parsers
