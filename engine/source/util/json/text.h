#pragma once

// JSON text as util::JSONWriter and util::JSON::toString write it: escaped strings and keys, numbers, and
// whole values.

#include <cstdint>
#include <string>
#include <string_view>

namespace util {
class JSON;
}

namespace util::json {

/// The most bytes appendEscaped writes for one byte of text (a \uXXXX escape).
constexpr std::size_t ESCAPED_BYTES_PER_BYTE = 6;
/// The most bytes a Number takes.
constexpr std::size_t NUMBER_BYTES = 32;

/// Writes `text` escaped at `out` (room for ESCAPED_BYTES_PER_BYTE bytes per byte of text), without the
/// quotes, and gives the byte after it: ", \ and / get a backslash, backspace, form feed, line feed,
/// carriage return and tab their short escapes, every other byte outside 32 to 126 a \uXXXX escape (upper
/// case) per UTF-16 unit; a byte that is not part of a UTF-8 character gives \uFFFD, and the three-byte form
/// of a lone surrogate its own escape.
char* writeEscaped(char* out, std::string_view text) noexcept;

/// Writes a Number at `out` (room for NUMBER_BYTES) and gives the byte after it: integral values that the
/// integer form holds with all their digits, others in the shortest of "%.16g" and "%.17g" that reads back
/// as the same double, NaN and infinities as null.
char* writeNumber(char* out, double real, int64_t integer) noexcept;

/// Appends `text` escaped (see writeEscaped).
void appendEscaped(std::string& out, std::string_view text);

/// Appends a Number (see writeNumber).
void appendNumber(std::string& out, double real, int64_t integer);

/// Appends a Number read from text that its double misstates as text that reads back as the same Number: one
/// with a fraction that its double lost ("1e-400", "9007199254740993.5": see util::JSON::isWhole()), with
/// its whole part, then a fraction that rounds to the same double; a whole number below -2^63 whose double
/// is -2^63 ("-9223372036854775809.0": see util::JSON::getWholePart()), as the double's own digits.
void appendCutNumber(std::string& out, const JSON& number);

/// The JSON text of a value, compact or indented with tabs, exactly as util::JSONWriter writes it.
std::string writeText(const JSON& value, bool pretty);

} // namespace util::json
