#pragma once

#include <functional>
#include <lang/Either.h>
#include <parsers/ParseError.h>
#include <parsers/ParseState.h>
#include <type_traits>
#include <utility>
#include <vector>

namespace parsers {

/// What a parser returns: a ParseError on the left, its value on the right.
template <class T>
using ParseResult = lang::either<ParseError, T>;

/// A function that parses a T from the state on its own.
template <class T>
using ParseFunction = ParseResult<T> (*)(ParseState&);

/// A parse function together with the value it works with: a leaf's context
/// (the character of a literal) or a combinator's parts (its sub-parsers).
template <class C, class T>
struct Context {
    using Function = ParseResult<T> (*)(ParseState&, const C&);

    ParseResult<T> operator()(ParseState& state) const { return function(state, value); }

    C value;
    Function function;
};

template <class T, class Impl = void>
class Parser;

/// The operations every parser offers, whatever runs it.
template <class T, class Impl>
class ParserBase {
public:
    /// The type of the value the parser yields.
    using value_type = T;

    /// A parser that runs this one as often as it succeeds and yields the list
    /// of its values, possibly empty.
    ///
    /// It fails only when an attempt fails after consuming input: the position
    /// then goes back to where that attempt began and the attempt runs once
    /// more to build its error text. An attempt that succeeds without consuming
    /// anything ends the repetition, since it would succeed the same way forever.
    Parser<std::vector<T>, Context<Parser<T, Impl>, std::vector<T>>> kleeneStar() const;

    /// A parser that yields `function` applied to this parser's value.
    template <class F>
    auto map(F function) const;

private:
    const Parser<T, Impl>& self() const { return static_cast<const Parser<T, Impl>&>(*this); }
};

/// A parser of a T, held by value: a grammar built from parsers is one nested
/// value with no heap parts.
///
/// Impl is a ParseFunction<T> for a plain leaf or a Context for a leaf with a
/// context and for a combinator. Parser<T> (Impl = void) holds any parser of a
/// T behind a std::function, to pass grammars around without naming their type.
/// Parsers are immutable and may be shared by several threads.
///
/// A parser that succeeds leaves the state's position after what it consumed;
/// one that fails may already have advanced it.
template <class T, class Impl>
class Parser : public ParserBase<T, Impl> {
public:
    constexpr explicit Parser(Impl impl) : m_impl(std::move(impl)) {}

    /// Parses from `state`. Never throws for bad input.
    ParseResult<T> operator()(ParseState& state) const { return m_impl(state); }

private:
    Impl m_impl;
};

/// Any parser of a T, type-erased.
template <class T>
class Parser<T, void> : public ParserBase<T, void> {
public:
    /// An empty parser; running it throws std::bad_function_call.
    Parser() = default;

    /// Holds a copy of `parser`.
    template <class Impl, std::enable_if_t<!std::is_void_v<Impl>, int> = 0>
    Parser(Parser<T, Impl> parser) : m_run(std::move(parser)) {}

    /// Parses from `state`. Never throws for bad input.
    /// @throws std::bad_function_call when the parser is empty.
    ParseResult<T> operator()(ParseState& state) const { return m_run(state); }

private:
    std::function<ParseResult<T>(ParseState&)> m_run;
};

namespace detail {

template <class T>
ParseResult<T> success(T value) {
    return ParseResult<T>::makeRight(std::move(value));
}

template <class T>
ParseResult<T> failure(ParseError error) {
    return ParseResult<T>::makeLeft(std::move(error));
}

/// The value type of a map of a T through F.
template <class F, class T>
using bind_result = std::decay_t<std::invoke_result_t<const F&, T&&>>;

/// A parser yielding a T that runs `function` over `parts`.
template <class T, class C>
Parser<T, Context<C, T>> makeParser(C parts, typename Context<C, T>::Function function) {
    return Parser<T, Context<C, T>>(Context<C, T>{std::move(parts), function});
}

template <class PA, class PB>
ParseResult<typename PB::value_type> parseSeq(ParseState& state, const std::pair<PA, PB>& parts) {
    auto first = parts.first(state);
    if (first.isLeft())
        return failure<typename PB::value_type>(std::move(first.left()));
    return parts.second(state);
}

template <class PA, class PB>
ParseResult<typename PA::value_type> parseSeqReverse(ParseState& state, const std::pair<PA, PB>& parts) {
    auto first = parts.first(state);
    if (first.isLeft())
        return first;
    auto second = parts.second(state);
    if (second.isLeft())
        return failure<typename PA::value_type>(std::move(second.left()));
    return first;
}

template <class PA, class PB>
ParseResult<std::pair<typename PA::value_type, typename PB::value_type>>
parseAnd(ParseState& state, const std::pair<PA, PB>& parts) {
    using Both = std::pair<typename PA::value_type, typename PB::value_type>;
    auto first = parts.first(state);
    if (first.isLeft())
        return failure<Both>(std::move(first.left()));
    auto second = parts.second(state);
    if (second.isLeft())
        return failure<Both>(std::move(second.left()));
    return success(Both(std::move(first.right()), std::move(second.right())));
}

template <class P, class F>
ParseResult<bind_result<F, typename P::value_type>> parseBind(ParseState& state,
                                                              const std::pair<P, F>& parts) {
    using Mapped = bind_result<F, typename P::value_type>;
    auto result = parts.first(state);
    if (result.isLeft())
        return failure<Mapped>(std::move(result.left()));
    return success<Mapped>(parts.second(std::move(result.right())));
}

template <class P>
ParseResult<std::vector<typename P::value_type>> parseKleeneStar(ParseState& state, const P& element) {
    using Values = std::vector<typename P::value_type>;

    // Failed attempts that end the repetition cleanly need no error text.
    struct QuietGuard {
        ParseState& state;
        bool wasQuiet = state.quiet;
        ~QuietGuard() { state.quiet = wasQuiet; }
    } guard{state};
    state.quiet = true;

    Values values;
    for (;;) {
        const char* const start = state.position;
        auto result = element(state);
        if (result.isLeft()) {
            if (state.position == start)
                return success(std::move(values));
            state.position = start;
            state.quiet = guard.wasQuiet;
            return failure<Values>(std::move(element(state).left()));
        }
        values.push_back(std::move(result.right()));
        if (state.position == start)
            return success(std::move(values));
    }
}

} // namespace detail

template <class T, class Impl>
Parser<std::vector<T>, Context<Parser<T, Impl>, std::vector<T>>> ParserBase<T, Impl>::kleeneStar() const {
    return detail::makeParser<std::vector<T>>(self(), &detail::parseKleeneStar<Parser<T, Impl>>);
}

template <class T, class Impl>
template <class F>
auto ParserBase<T, Impl>::map(F function) const {
    using Parts = std::pair<Parser<T, Impl>, F>;
    return detail::makeParser<detail::bind_result<F, T>>(Parts(self(), std::move(function)),
                                                         &detail::parseBind<Parser<T, Impl>, F>);
}

/// A parser that runs `first`, then `second`, and yields the value of `second`.
template <class A, class IA, class B, class IB>
auto operator>>(Parser<A, IA> first, Parser<B, IB> second) {
    using Parts = std::pair<Parser<A, IA>, Parser<B, IB>>;
    return detail::makeParser<B>(Parts(std::move(first), std::move(second)),
                                 &detail::parseSeq<Parser<A, IA>, Parser<B, IB>>);
}

/// A parser that runs `first`, then `second`, and yields the value of `first`.
template <class A, class IA, class B, class IB>
auto operator<<(Parser<A, IA> first, Parser<B, IB> second) {
    using Parts = std::pair<Parser<A, IA>, Parser<B, IB>>;
    return detail::makeParser<A>(Parts(std::move(first), std::move(second)),
                                 &detail::parseSeqReverse<Parser<A, IA>, Parser<B, IB>>);
}

/// A parser that runs `first`, then `second`, and yields both values as a pair.
template <class A, class IA, class B, class IB>
auto operator&(Parser<A, IA> first, Parser<B, IB> second) {
    using Parts = std::pair<Parser<A, IA>, Parser<B, IB>>;
    return detail::makeParser<std::pair<A, B>>(Parts(std::move(first), std::move(second)),
                                               &detail::parseAnd<Parser<A, IA>, Parser<B, IB>>);
}

} // namespace parsers
