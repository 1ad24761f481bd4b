#pragma once

#include <lang/Formattable.h>
#include <string>

namespace lang {

/// A message pattern with up to five arguments, rendered on demand.
///
/// A placeholder is "{", one digit naming the argument, an optional spec (after
/// an optional ",") and "}": "Path "{0}" not found", "{0,x}", "{1,0.00}". A
/// backslash makes the next character literal ("\\{0}" renders "{0}"). Argument
/// texts are copied as they are, never interpreted. See lang::Formattable for
/// the number specs.
///
/// ```
/// lang::Format("Bad value {0} at line {1}", name, line).format();
/// ```
class Format {
public:
    /// The largest number of arguments a Format can hold.
    static constexpr int MaxArgs = 10;

    /// An empty pattern with no arguments.
    Format() = default;

    /// A pattern and up to five arguments, the first in slot 0: a placeholder
    /// may name only the arguments given here.
    explicit Format(std::string pattern);
    Format(std::string pattern, Formattable a0);
    Format(std::string pattern, Formattable a0, Formattable a1);
    Format(std::string pattern, Formattable a0, Formattable a1, Formattable a2);
    Format(std::string pattern, Formattable a0, Formattable a1, Formattable a2, Formattable a3);
    Format(std::string pattern, Formattable a0, Formattable a1, Formattable a2, Formattable a3,
           Formattable a4);

    /// The rendered text.
    /// @throws lang::FormatException if the pattern is malformed.
    std::string format() const;

    /// Renders into `buffer` of `size` bytes, always NUL-terminated when `size` >= 1.
    ///
    /// Rendering stops as soon as the buffer is full, and nothing is allocated.
    /// @return one more than the length rendered: at most `size` when the text
    ///         fitted, more than `size` when it was cut.
    /// @throws lang::FormatException if the pattern is malformed.
    int format(char* buffer, int size) const;

    /// The pattern text.
    const std::string& pattern() const { return m_pattern; }

    /// The number of arguments given to the constructor, 0 to 5.
    int argCount() const { return m_argCount; }

    /// Argument `index`, 0 to MaxArgs - 1; slots from argCount() on are empty.
    Formattable arg(int index) const { return m_args[index]; }

private:
    std::string m_pattern;
    int m_argCount = 0;
    Formattable m_args[MaxArgs];
};

} // namespace lang
