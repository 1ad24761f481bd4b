#pragma once

#include <string>

namespace editor::detail {

/// One token of a console line: a word, an integer, a float, a quoted string or an operator, or the error
/// that ended the line.
///
/// Tokens work on bytes (ASCII): there are no escapes in strings and no signs on numbers. Blanks (tab, line
/// feed, carriage return and space) separate tokens and are counted in `blanks`.
///
/// ```
/// editor::detail::Token token;
/// // token.kind == INTEGER, token.intValue == 31, next == 4
/// unsigned long next = token.extract("0x1F rest", 0);
/// ```
struct Token {
    /// What a token holds.
    enum Kind {
        ERROR = 0,   ///< an error (text holds its message) or nothing read
        WORD = 1,    ///< a letter or "_" followed by letters, digits and "_"
        VALUE = 2,   ///< a value being read; never left in a finished token
        INTEGER = 3, ///< decimal or hexadecimal digits
        FLOAT = 4,   ///< digits, ".", digits
        STRING = 5,  ///< the text between two double quotes
        OPERATOR = 6 ///< one of = . :: ( ) , [ ]
    };

    /// The codes of the operators.
    enum Operator {
        NONE = 0,
        ASSIGN = 1,     ///< =
        DOT = 2,        ///< .
        SCOPE = 3,      ///< ::
        OPEN = 4,       ///< (
        CLOSE = 5,      ///< )
        COMMA = 6,      ///< ,
        OPEN_INDEX = 7, ///< [
        CLOSE_INDEX = 8 ///< ]
    };

    /// The position that stands for "the text ends with this token".
    static constexpr unsigned long END = static_cast<unsigned long>(-1);

    int kind = ERROR;
    /// For an operator its code, else NONE.
    int operatorCode = NONE;
    /// The word, the string's content, the operator's characters or the error message.
    std::string text;
    /// An integer's value, or a float's integer part. Digit runs too long for an int stop at the int's
    /// largest value.
    int intValue = 0;
    /// A float's value, or an integer read from decimal digits as a float; else 0.
    float floatValue = 0;
    /// The number of blanks skipped in front of the token.
    int blanks = 0;

    /// Reads the token that starts at or after `position` in `line`. Returns the position where the next
    /// token starts, or END when the line ends with this token or this token is an error. A line that ends
    /// in blanks leaves the token as it was: kind ERROR with empty text.
    unsigned long extract(const std::string& line, unsigned long position);
    /// Reads a number or a quoted string at `position`; as extract.
    unsigned long extractValue(const std::string& line, unsigned long position);
    /// Reads an operator at `position`; as extract.
    unsigned long extractOperator(const std::string& line, unsigned long position);
};

} // namespace editor::detail
