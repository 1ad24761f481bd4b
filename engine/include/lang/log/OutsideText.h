#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lang::log {

/// The most bytes that one piece of outside text takes in a log line, escapes included, before the note of
/// its full size.
constexpr std::size_t OUTSIDE_TEXT_BOUND = 1024;

/// `text`, which came from outside the program (a reply, a stored file, a key of a document, a scenario),
/// made fit for one log line, as every log line that shows such text shows it:
///
/// - `"` and `\` get a backslash, so that text the message puts in quotes cannot close them;
/// - line feed, carriage return, tab, backspace and form feed become `\n`, `\r`, `\t`, `\b` and `\f`, every
///   other control character (0 to 31, 127, and the C1 controls U+0080 to U+009F, which terminals also
///   obey) becomes `\u00XX`, as the JSON writer writes them;
/// - a byte that is not part of a well-formed UTF-8 character becomes `\xXX` (upper case); other characters
///   stay as they are, so that names in any script read as written;
/// - text longer than `bound` once escaped is cut at a character's end within the bound and followed by
///   `... (N bytes)`, its full size before escaping.
///
/// ```
/// LOG_WARNING("No track \"%s\".", lang::log::outside(track).c_str());
/// // No track "\u001B[2J\nforged". / No track "aaaa... (1048576 bytes)".
/// ```
/// The result never holds a control byte, so a record stays one line whatever the text holds.
std::string outside(std::string_view text, std::size_t bound = OUTSIDE_TEXT_BOUND);

/// `record`, a whole line that a program prints (a log record, an error line on standard error), as it
/// reaches a file or a terminal: every control character (0 to 31, 127 and the C1 controls) but a final
/// line feed, and every byte that is not part of a well-formed UTF-8 character, escaped as outside() escapes
/// them. Unlike outside(), it leaves `"` and `\` as they are and cuts nothing, so a record that needs no
/// escape comes back byte for byte; the sinks apply it to every record, whatever built it:
///
/// ```
/// printable("Cannot read the settings file a\n[ERROR]: forged.json\n")
/// // "Cannot read the settings file a\\n[ERROR]: forged.json\n": one line
/// ```
std::string printable(std::string_view record);

/// Whether printable(record) is `record` itself: the sinks' check before they copy anything.
bool isPrintable(std::string_view record);

} // namespace lang::log
