#pragma once

#include <cstdarg>
#include <string>
#include <vector>

namespace lang {

/// Small text helpers shared by the whole engine. Number texts always use "."
/// as the decimal point, whatever the locale.
namespace string {

/// The value as printf's "%d" renders it.
std::string to_string(int value);

/// The value as printf's "%lu" renders it.
std::string to_string(unsigned long value);

/// The value as printf's "%f" renders it: six decimals, so 1.5f gives "1.500000".
std::string to_string(float value);

/// A copy with the ASCII letters lower-cased; other bytes are kept.
std::string tolower(const std::string& text);

/// A copy with the ASCII letters upper-cased; other bytes are kept.
std::string toupper(const std::string& text);

/// A copy without the leading and trailing blanks, newlines, tabs and carriage
/// returns (other white space, such as form feeds, stays).
std::string trim(const std::string& text);

/// The pieces of `text` between occurrences of `separator`, in order.
///
/// Adjacent separators give empty pieces, and the text after the last separator
/// is always the last piece: split("a..b", ".") gives "a", "", "b", and an empty
/// text gives one empty piece. An empty separator does not split: the result
/// is the whole text.
std::vector<std::string> split(const std::string& text, const std::string& separator);

/// UTF-8 bytes of the code points; code points UTF-8 cannot encode (U+200000
/// and above) are left out.
std::string toUTF8string(const std::u32string& codepoints);

/// UTF-16 code units of the UTF-8 text; bytes that are not valid UTF-8 and code
/// points above U+10FFFF are left out.
std::u16string toUTF16string(const std::string& utf8);

/// Code points of the UTF-8 text; bytes that are not valid UTF-8 are left out,
/// one at a time, without a replacement character.
std::u32string toUTF32string(const std::string& utf8);

} // namespace string

/// printf-style rendering into `buffer` of `size` bytes, like the C library's
/// vsnprintf but with "." as the decimal point whatever the locale.
/// @return the length of the full rendering, negative on an encoding error.
int vsnprintf(char* buffer, int size, const char* format, va_list arguments)
    __attribute__((format(printf, 3, 0)));

/// printf-style rendering into `out`, using its current length as the first
/// buffer and growing it when the text does not fit.
/// @return the length of the text; negative on an encoding error, and `out` is then empty.
int vstrprintf(std::string& out, const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));

/// printf-style rendering into a new string (empty on an encoding error).
std::string strprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace lang
