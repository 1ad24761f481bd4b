/*
 * Expands patterns in which {0}, {1} and so on stand for the arguments given at construction. The
 * string-returning format() drives the buffer-filling one, which walks the pattern once and leaves
 * the rendering of arguments to Formattable. Lengths passed between the two count the closing NUL,
 * so a result above the buffer size means the text was cut. A malformed placeholder raises a
 * FormatException, whose message is itself built by a Format.
 */
#include <lang/Format.h>
#include <lang/FormatException.h>
#include <utility>

namespace lang {

Format::Format(std::string pattern) : m_pattern(std::move(pattern)) {}

Format::Format(std::string pattern, Formattable a0)
    : m_pattern(std::move(pattern)), m_argCount(1), m_args{std::move(a0)} {}

Format::Format(std::string pattern, Formattable a0, Formattable a1)
    : m_pattern(std::move(pattern)), m_argCount(2), m_args{std::move(a0), std::move(a1)} {}

Format::Format(std::string pattern, Formattable a0, Formattable a1, Formattable a2)
    : m_pattern(std::move(pattern)), m_argCount(3), m_args{std::move(a0), std::move(a1), std::move(a2)} {}

Format::Format(std::string pattern, Formattable a0, Formattable a1, Formattable a2, Formattable a3)
    : m_pattern(std::move(pattern)),
      m_argCount(4), m_args{std::move(a0), std::move(a1), std::move(a2), std::move(a3)} {}

Format::Format(std::string pattern, Formattable a0, Formattable a1, Formattable a2, Formattable a3,
               Formattable a4)
    : m_pattern(std::move(pattern)),
      m_argCount(5), m_args{std::move(a0), std::move(a1), std::move(a2), std::move(a3), std::move(a4)} {}

std::string Format::format() const {
    // Most messages fit the first work buffer, which lives on the stack; longer
    // ones are rendered again from the start into ever twice larger strings.
    char first[512];
    int length = format(first, sizeof first);
    if (length <= static_cast<int>(sizeof first))
        return std::string(first, static_cast<size_t>(length - 1));

    std::string text(sizeof first, '\0');
    do {
        // A cut pass stops early, so its length tells that more room is needed but not how much:
        // 600 plain characters give 513 at first, then 601 at size 1024.
        text.resize(text.size() * 2);
        length = format(text.data(), static_cast<int>(text.size()));
    } while (length > static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(length - 1));
    return text;
}

int Format::format(char* buffer, int size) const {
    if (size < 1)
        return 1;

    // Always throws, so the code after each check relies on it having passed. The pattern goes in
    // as an argument, so its own braces are not parsed again.
    const auto fail = [this](const char* message, size_t position) {
        throw FormatException(Format(message, m_pattern, position));
    };

    const size_t length = m_pattern.size();
    int out = 0;
    bool escaped = false;
    bool full = false;
    for (size_t i = 0; i < length && !full;) {
        const char c = m_pattern[i];
        // A brace that is escaped or ends the pattern is copied as text.
        if (c == '{' && !escaped && i + 1 < length) {
            const size_t close = m_pattern.find('}', i + 1);
            if (close == std::string::npos)
                fail("Failed to format \"{0}\", '}' not found after {1}", i + 1);
            if (close == i + 1)
                fail("Failed to format \"{0}\", argument index not found at {1}", i + 1);
            const char digit = m_pattern[i + 1];
            if (digit < '0' || digit > '9')
                fail("Failed to format \"{0}\", digit expected at {1}", i + 1);
            const int index = digit - '0';
            if (index >= m_argCount)
                fail("Failed to format \"{0}\", invalid argument index at {1}", i + 1);

            // For "{0,0.00}" at offset 0 this is 3, where the spec starts; for "{0}" it is 2, the
            // closing brace, which reads as an empty spec.
            const size_t specPos = i + 2 < length && m_pattern[i + 2] == ',' ? i + 3 : i + 2;
            out += m_args[index].format(buffer + out, size - out, m_pattern, static_cast<int>(specPos));
            i = close + 1;
        } else {
            if (c == '\\' && !escaped) {
                escaped = true;
            } else {
                buffer[out++] = c;
                escaped = false;
            }
            ++i;
        }
        full = out >= size;
    }

    // Text of exactly size characters also counts as full: its last character gives way to the
    // NUL.
    buffer[full ? size - 1 : out] = '\0';
    return out + 1;
}

} // namespace lang
