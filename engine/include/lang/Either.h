#pragma once

#include <cstddef>
#include <utility>
#include <variant>

namespace lang {

/// One of two values: a left one of type L or a right one of type R.
///
/// Parsers return a parsers::ParseError on the left when they fail and their
/// value on the right when they succeed. L and R may be the same type.
///
/// ```
/// auto result = lang::either<std::string, int>::makeRight(42);
/// if (!result.isLeft())
///     use(result.right());
/// ```
template <class L, class R>
class either {
public:
    /// An either holding the left value `value`.
    static either makeLeft(L value) { return either(std::in_place_index<0>, std::move(value)); }

    /// An either holding the right value `value`.
    static either makeRight(R value) { return either(std::in_place_index<1>, std::move(value)); }

    /// True when the left value is held.
    bool isLeft() const { return m_value.index() == 0; }

    /// The left value. @throws std::bad_variant_access when the right value is held.
    const L& left() const { return std::get<0>(m_value); }
    L& left() { return std::get<0>(m_value); }

    /// The right value. @throws std::bad_variant_access when the left value is held.
    const R& right() const { return std::get<1>(m_value); }
    R& right() { return std::get<1>(m_value); }

private:
    template <std::size_t Side, class V>
    either(std::in_place_index_t<Side> side, V&& value) : m_value(side, std::forward<V>(value)) {}

    std::variant<L, R> m_value;
};

} // namespace lang
