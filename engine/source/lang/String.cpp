/*
 * Turns numbers, encodings and format strings into text, and cuts or changes strings. The number
 * functions use to_chars and the printf family runs in the "C" locale, so neither follows the
 * process locale. The conversions between encodings go one code point at a time through
 * UTFConverter and drop what it refuses. strprintf() builds on vstrprintf(), which sizes the
 * string and calls vsnprintf().
 */
#include <cctype>
#include <charconv>
#include <cstdio>
#include <lang/String.h>
#include <lang/UTFConverter.h>
#include <locale.h>

namespace lang {

namespace string {

namespace {

template <typename Number, typename... Options>
std::string toChars(Number value, Options... options) {
    // to_chars writes no terminating zero, hence the end taken from result.ptr. The longest text
    // here is a float's: sign, 39 digits, point and 6 decimals, 47 characters.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, options...);
    return std::string(text, result.ptr);
}

} // namespace

std::string to_string(int value) {
    return toChars(value);
}

std::string to_string(unsigned long value) {
    return toChars(value);
}

std::string to_string(float value) {
    // Six decimals of a float fit easily; only the integral part grows, up to 39 digits.
    return toChars(static_cast<double>(value), std::chars_format::fixed, 6);
}

std::string tolower(const std::string& text) {
    std::string result(text);
    // The cast to unsigned char matters: apart from EOF, a negative value is no valid argument for
    // std::tolower.
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

std::string toupper(const std::string& text) {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

std::string trim(const std::string& text) {
    static const char blanks[] = " \n\t\r";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    // For "  ab " the first is 2 and the last is 3, so 3 - 2 + 1 = 2 characters are kept.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Keeps empty pieces, so n separators give n + 1 pieces: "a,,b" split at "," gives "a", "" and
// "b", and an empty text gives one empty piece.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    // An empty separator is found at once and would never move start on, so the loop below would
    // not end.
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    for (size_t found; (found = text.find(separator, start)) != std::string::npos;) {
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string toUTF8string(const std::u32string& codepoints) {
    const UTFConverter utf8(UTFConverter::UTF8);
    std::string bytes;
    char scratch[4];
    for (char32_t codepoint : codepoints) {
        int written = 0;
        if (utf8.encode(scratch, scratch + sizeof scratch, &written, static_cast<int>(codepoint)))
            bytes.append(scratch, static_cast<size_t>(written));
    }
    return bytes;
}

std::u16string toUTF16string(const std::string& utf8) {
    const UTFConverter decoder(UTFConverter::UTF8);
    const UTFConverter encoder(UTFConverter::UTF16);
    std::u16string units;
    const char* const end = utf8.data() + utf8.size();
    for (const char* p = utf8.data(); p < end;) {
        int consumed = 0;
        int codepoint = 0;
        // Input that does not decode loses one byte, and decoding tries again at the next; nothing
        // is put in its place.
        if (!decoder.decode(p, end, &consumed, &codepoint)) {
            ++p;
            continue;
        }
        unsigned char scratch[4];
        int written = 0;
        if (encoder.encode(scratch, scratch + sizeof scratch, &written, codepoint)) {
            // The encoder writes the low byte first, as UTF16 means UTF16LE there. U+1F600 gives
            // the bytes 3D D8 00 DE, so the units D83D and DE00.
            for (int i = 0; i < written; i += 2)
                units.push_back(static_cast<char16_t>(scratch[i] | scratch[i + 1] << 8));
        }
        p += consumed;
    }
    return units;
}

std::u32string toUTF32string(const std::string& utf8) {
    const UTFConverter decoder(UTFConverter::UTF8);
    std::u32string codepoints;
    const char* const end = utf8.data() + utf8.size();
    for (const char* p = utf8.data(); p < end;) {
        int consumed = 0;
        int codepoint = 0;
        if (decoder.decode(p, end, &consumed, &codepoint)) {
            codepoints.push_back(static_cast<char32_t>(codepoint));
            p += consumed;
        } else {
            ++p;
        }
    }
    return codepoints;
}

} // namespace string

int vsnprintf(char* buffer, int size, const char* format, va_list arguments) {
    // The "C" locale for this thread alone, for the duration of the call: number
    // texts then never depend on the process locale, and nothing global changes.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t());
    const locale_t previous = uselocale(cLocale);
    const int length = std::vsnprintf(buffer, static_cast<size_t>(size > 0 ? size : 0), format, arguments);
    uselocale(previous);
    return length;
}

int vstrprintf(std::string& out, const char* format, va_list arguments) {
    // The first pass uses up the arguments, so a second one needs its own copy.
    va_list again;
    va_copy(again, arguments);
    int length = lang::vsnprintf(out.data(), static_cast<int>(out.size()), format, arguments);
    // The length leaves out the terminating zero, which needs one place more. With an empty out
    // and a 4-character result, 5 > 0 grows it to 5, and the final resize cuts it back to 4.
    if (length >= 0 && static_cast<size_t>(length) + 1 > out.size()) {
        out.assign(static_cast<size_t>(length) + 1, '\0');
        length = lang::vsnprintf(out.data(), static_cast<int>(out.size()), format, again);
    }
    va_end(again);
    // A format error leaves out empty and hands the negative length to the caller; strprintf()
    // then returns an empty text.
    out.resize(length < 0 ? 0 : static_cast<size_t>(length));
    return length;
}

std::string strprintf(const char* format, ...) {
    std::string text;
    va_list arguments;
    va_start(arguments, format);
    lang::vstrprintf(text, format, arguments);
    va_end(arguments);
    return text;
}

} // namespace lang
