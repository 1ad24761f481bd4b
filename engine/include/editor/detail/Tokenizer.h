#pragma once

#include <editor/detail/Token.h>
#include <string>
#include <vector>

namespace editor::detail {

/// Splits a console line into tokens and walks them with a cursor.
///
/// Tokenizing stops at the first error, which is then the last token. Each token read is traced to the log
/// under the empty tag at INFO (quoted strings excepted).
///
/// ```
/// editor::detail::Tokenizer tokens;
/// if (tokens.parse("set \"a.b\" 0x1F", 0)) {
///     tokens[0].text;     // "set"
///     (++tokens).text;    // "a.b"
///     tokens[1].intValue; // 31
/// }
/// ```
class Tokenizer {
public:
    /// Appends every token of `text` from `start` on. True when the last token read is not an error; a
    /// text that ends in blanks ends in an empty error token, so it gives false.
    bool parse(const std::string& text, unsigned long start);

    /// The token at cursor + `offset`, or the error token "Error: Index out of range." past the end.
    const Token& operator[](int offset) const;
    /// Advances the cursor and returns the new current token.
    const Token& operator++();

    /// The index of the current token.
    int cursor() const { return m_cursor; }
    /// Every token read, in order.
    const std::vector<Token>& tokens() const { return m_tokens; }

private:
    int m_cursor = 0;
    std::vector<Token> m_tokens;
};

} // namespace editor::detail
