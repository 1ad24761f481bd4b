/*
 * Turns a text into a list of tokens and lets a reader move through it with a cursor. parse
 * appends tokens and writes a trace record for them, while the index and increment operators read
 * relative to the cursor, which parse does not move.
 */
#include <editor/detail/Tokenizer.h>

#include <lang/Log.h>

namespace editor::detail {
namespace {

/// Writes the trace record of one token; `next` is the position extract returned.
void trace(const Token& token, unsigned long next) {
    const int position = next == Token::END ? -1 : static_cast<int>(next);
    switch (token.kind) {
    case Token::ERROR:
        lang::log::log("", nullptr, nullptr, 0, lang::log::PRIORITY_INFO, "[%d] = error: %s\n", position,
                       token.text.c_str());
        break;
    case Token::WORD:
        lang::log::log("", nullptr, nullptr, 0, lang::log::PRIORITY_INFO, "[%d] = word[%s]\n", position,
                       token.text.c_str());
        break;
    case Token::INTEGER:
        lang::log::log("", nullptr, nullptr, 0, lang::log::PRIORITY_INFO, "[%d] = int[%d], float[%f]\n",
                       position, token.intValue, static_cast<double>(token.floatValue));
        break;
    case Token::FLOAT:
        lang::log::log("", nullptr, nullptr, 0, lang::log::PRIORITY_INFO, "[%d] = float[%f], int[%d]\n",
                       position, static_cast<double>(token.floatValue), token.intValue);
        break;
    case Token::OPERATOR:
        lang::log::log("", nullptr, nullptr, 0, lang::log::PRIORITY_INFO, "[%d] = operator[%d]\n", position,
                       token.operatorCode);
        break;
    default: // strings are not traced
        break;
    }
}

} // namespace

// The text "a = 3" gives three tokens, with positions 1, 3 and END. The loop body runs at least
// once, so even an empty text adds a token and back() is valid. Checking the last token is enough,
// since an error returns END and ends the loop.
bool Tokenizer::parse(const std::string& text, unsigned long start) {
    unsigned long position = start;
    do {
        Token& token = m_tokens.emplace_back();
        position = token.extract(text, position);
        trace(token, position);
    } while (position != Token::END);
    return m_tokens.back().kind != Token::ERROR;
}

const Token& Tokenizer::operator[](int offset) const {
    static const Token outOfRange = [] {
        Token token;
        token.text = "Error: Index out of range.";
        return token;
    }();
    // Signed arithmetic, so that offset -1 at cursor 0 gives -1 and is caught by the range test.
    const long index = static_cast<long>(m_cursor) + offset;
    if (index < 0 || index >= static_cast<long>(m_tokens.size()))
        return outOfRange;
    return m_tokens[static_cast<std::size_t>(index)];
}

const Token& Tokenizer::operator++() {
    // May step past the last token; reading there gives the out-of-range token.
    ++m_cursor;
    return (*this)[0];
}

} // namespace editor::detail
