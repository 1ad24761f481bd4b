/*
 * Reads typed arguments of a console method call from the tokens and logs each piece on the way,
 * so that the log repeats the call with errors marked in place. The free getValue functions read
 * one value and move on only when it fits. Arguments::getValue adds the commas, the count and the
 * valid flag around them. validate comes last, after the arguments have been read, and gives the
 * verdict.
 */
#include <editor/detail/Method.h>

#include <editor/TypeRegistry.h>
#include <editor/detail/Tokenizer.h>
#include <lang/Format.h>
#include <lang/Log.h>
#include <math/float2.h>
#include <string>

namespace editor::detail {
namespace {

bool isNumber(const Token& token) {
    return token.kind == Token::INTEGER || token.kind == Token::FLOAT;
}

/// A number token's value; a hexadecimal integer has no float value of its own.
float numberValue(const Token& token) {
    return token.kind == Token::FLOAT ? token.floatValue : static_cast<float>(token.intValue);
}

/// What a token reads as in a message: numbers keep no text of their own.
std::string shown(const Token& token) {
    if (token.kind == Token::INTEGER)
        return std::to_string(token.intValue);
    if (token.kind == Token::FLOAT)
        return lang::Format("{0}", static_cast<double>(token.floatValue)).format();
    return token.text;
}

bool isOperator(const Token& token, Token::Operator code) {
    return token.kind == Token::OPERATOR && token.operatorCode == code;
}

} // namespace

#define ZELMAR_EDITOR_LOG(priority, ...)                                                                     \
    lang::log::log("editor", __FILE__, __func__, __LINE__, lang::log::priority, __VA_ARGS__)

template <>
bool getValue<float>(Tokenizer& tokens, float& out) {
    const Token& token = tokens[0];
    if (!isNumber(token)) {
        ZELMAR_EDITOR_LOG(PRIORITY_ERROR, "Could not extract 'float' from token '%s'.\n",
                          shown(token).c_str());
        return false;
    }
    out = numberValue(token);
    ++tokens;
    ZELMAR_EDITOR_LOG(PRIORITY_INFO, "%f ", static_cast<double>(out));
    return true;
}

// Takes three tokens, number, comma, number: "3, 4.5" gives x = 3 and y = 4.5. All three are
// tested before any is consumed, so a failure leaves the position and out unchanged. The error
// names the first token even when a later one did not fit.
template <>
bool getValue<math::float2>(Tokenizer& tokens, math::float2& out) {
    if (!isNumber(tokens[0]) || !isOperator(tokens[1], Token::COMMA) || !isNumber(tokens[2])) {
        ZELMAR_EDITOR_LOG(PRIORITY_ERROR, "Could not extract 'float2' from token '%s'.\n",
                          shown(tokens[0]).c_str());
        return false;
    }
    out = math::float2{numberValue(tokens[0]), numberValue(tokens[2])};
    ++tokens;
    ++tokens;
    ++tokens;
    ZELMAR_EDITOR_LOG(PRIORITY_INFO, "{%f, %f} ", static_cast<double>(out.x), static_cast<double>(out.y));
    return true;
}

// From the second argument on, a comma must come first. A missing comma or unreadable value clears
// valid but does not stop the reading, so the caller gets a value-initialised T at worst and
// learns of the error from validate. With "1, 2 3", the third read logs "<,> ", still takes 3 and
// raises count to 3, but validate will fail.
template <class T>
T Method::Arguments::getValue(Tokenizer& tokens) {
    if (count > 0) {
        if (isOperator(tokens[0], Token::COMMA)) {
            ++tokens;
            ZELMAR_EDITOR_LOG(PRIORITY_INFO, ", ");
        } else {
            ZELMAR_EDITOR_LOG(PRIORITY_ERROR, "<,> ");
            valid = false;
        }
    }
    T value{};
    if (detail::getValue<T>(tokens, value)) {
        ++count;
        return value;
    }
    ZELMAR_EDITOR_LOG(PRIORITY_ERROR, "<%s> ", typeName(typeID<T>()).text().c_str());
    valid = false;
    return T{};
}

// The template body is in this file, so a further argument type needs a line here besides its own
// getValue specialisation above.
template float Method::Arguments::getValue<float>(Tokenizer&);
template math::float2 Method::Arguments::getValue<math::float2>(Tokenizer&);

// Succeeds only on a closing parenthesis with valid still set. A parenthesis that comes too early
// is caught before this: the read of the next argument finds no comma and clears valid.
bool Method::Arguments::validate(Tokenizer& tokens) {
    if (isOperator(tokens[0], Token::CLOSE)) {
        ++tokens;
        if (valid) {
            ZELMAR_EDITOR_LOG(PRIORITY_INFO, ")");
            return true;
        }
        ZELMAR_EDITOR_LOG(PRIORITY_ERROR, ") <= Invalid arguments.");
        return false;
    }
    // No closing parenthesis follows, so the result is false whatever the count; count and
    // expected only choose the message. With two of two arguments read and a further token
    // waiting, it is "Expected ')'".
    if (valid && count < expected)
        ZELMAR_EDITOR_LOG(PRIORITY_ERROR, " <= Too few arguments provided.");
    else if (valid && count > expected)
        ZELMAR_EDITOR_LOG(PRIORITY_ERROR, " <= Too many arguments.");
    else
        ZELMAR_EDITOR_LOG(PRIORITY_ERROR, " <= Expected ')'.");
    return false;
}

// Logs under a tag of its own instead of "editor", so the console's tag filter can show or hide
// signatures separately from the argument trace.
void Method::traceSignature() const {
    lang::log::log("console_debug", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, " %s",
                   typeName(m_signature).text().c_str());
}

#undef ZELMAR_EDITOR_LOG

} // namespace editor::detail
