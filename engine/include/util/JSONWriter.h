#pragma once

#include <cstdint>
#include <string>
#include <util/JSON.h>
#include <utility>
#include <vector>

namespace util {

/// Writes a util::JSON value as JSON text, compact or indented with tabs; util::JSON::toString uses it.
///
/// The compact form has no blank or line break anywhere: {"a":1,"b":[true,null],"c":""}. The indented form
/// puts every item on a line of its own, one tab deeper than its container, with one space after each
/// colon, closes each container on a line of its own and ends without a line break.
///
/// Strings and keys are escaped alike: ", \ and / get a backslash, backspace, form feed, line feed,
/// carriage return and tab their short escapes, and every other byte outside 32 to 126 becomes \uXXXX (upper
/// case), one escape per UTF-16 unit, so the text holds ASCII only ("é" is written \u00E9). A byte that is
/// not part of a UTF-8 character is written as \uFFFD, never left out; the three-byte form of a lone
/// surrogate (which the reader makes of an escape such as \uD83D) is written as that escape. Integral Numbers
/// are written with all their digits, others in the shortest of "%.16g" and "%.17g" that reads back as the
/// same double; NaN and infinities are written as null. A Number read from text with a fraction that its
/// double lost is written with a fraction that reads back as the same Number ("1e-400" as 1e-400,
/// "9007199254740993.25" as 9007199254740993.5), and a whole number below -2^63 whose double is -2^63 as
/// that double's digits, which read back below the signed range ("-9223372036854775809.0" as
/// -9.223372036854776e+18, never as INT64_MIN).
///
/// ```
/// util::JSONWriter writer(false);
/// value.visit("", writer);
/// std::string text = writer.getText();
/// ```
///
/// A writer serves one walk on one thread.
class JSONWriter final : public JSON::Visitor {
public:
    /// An empty text; the indented form when `indent`.
    explicit JSONWriter(bool indent);

    void visit(const std::string& key) override;
    void visit(const std::string& key, bool value) override;
    void visit(const std::string& key, double real, int64_t integer) override;
    /// Written as text that reads back as the same Number, as util::JSON::toString writes it.
    void visitCutNumber(const std::string& key, const JSON& number) override;
    void visit(const std::string& key, const std::string& text) override;
    void startObject(const std::string& key) override;
    void endObject() override;
    void startArray(const std::string& key) override;
    void endArray() override;

    /// The text written so far.
    std::string getText() const& { return m_text; }
    /// The text written so far, taken out of a writer that is done.
    std::string getText() && { return std::move(m_text); }

private:
    /// An open container, or the top level (type 0).
    struct Entry {
        JSON::Type type;
        bool first; ///< no item written into it yet
    };

    /// Writes the separator before an item and, inside an Object, its key.
    void appendKey(const std::string& key);
    /// Writes `text` escaped, without the quotes.
    void appendEscapedString(const std::string& text);
    void appendNumber(double real, int64_t integer);
    /// A line feed and one tab per open container.
    void appendNewline();
    void start(const std::string& key, JSON::Type type, char bracket);
    void end(char bracket);

    std::vector<Entry> m_stack;
    std::string m_text;
    bool m_indent;
};

} // namespace util
