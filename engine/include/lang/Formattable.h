#pragma once

#include <string>
#include <type_traits>

namespace lang {

/// One argument of a lang::Format message: nothing, a number or a text.
///
/// Every number is held as a double, integers included, so all numbers render
/// through the same conversions.
class Formattable {
public:
    /// What an argument holds.
    enum Type { Empty = 0, Number = 1, Text = 2 };

    /// An empty argument; it renders nothing.
    Formattable() = default;

    /// A number argument. Integers, floats and doubles all land here and are
    /// held as a double.
    template <typename T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
    Formattable(T number) : m_number(static_cast<double>(number)), m_type(Number) {}

    /// A text argument.
    Formattable(std::string text) : m_text(std::move(text)), m_type(Text) {}

    /// A text argument copied from a C string; a null pointer gives an empty text.
    Formattable(const char* text) : m_text(text ? text : ""), m_type(Text) {}

    /// Renders this argument into at most `size` bytes of `buffer`.
    ///
    /// A number reads its spec from `pattern`, starting at `specPos` and running
    /// to the next "}" (or the end of the pattern): "x", "X", "d" or "i" choose an
    /// integer conversion, "0" and "#" marks a fixed-point layout ("00.0", "#.##"),
    /// and an empty spec renders like printf's %g. A text ignores its spec. Numbers
    /// always use "." as the decimal point, whatever the locale.
    ///
    /// The rendering is NUL-terminated when it fits; when it does not, the last
    /// byte of the buffer becomes the NUL. An empty argument writes nothing.
    /// @return the full length of the rendering, also when only part of it fitted.
    int format(char* buffer, int size, const std::string& pattern, int specPos) const;

    /// What this argument holds.
    Type type() const { return static_cast<Type>(m_type); }

    /// The value of a number argument (0 for the other kinds).
    double number() const { return m_number; }

    /// The value of a text argument (empty for the other kinds).
    const std::string& text() const { return m_text; }

private:
    double m_number = 0.0;
    std::string m_text;
    int m_type = Empty;
};

} // namespace lang
