#pragma once

#include <cstdio>
#include <string_view>

/// Where a program's lines leave it: every log record and every error line goes out through these, escaped
/// by lang::log::printable(), so that no text a line was built from (an option value, a file name from a
/// folder, a reply) can add a line or drive the terminal.
namespace lang::log {

/// Writes printable(`text`) to `stream` with one call, so that lines written by several threads never mix
/// within a line. `text` holds a whole record and ends with its line feed, or none for a record printed
/// without one. A record that needs no escape is written as it is, without a copy.
void print(std::FILE* stream, std::string_view text);

/// Prints a program's error line, "program: message" and a line feed, on standard error through print(),
/// after what standard output still holds, so that the line comes after the log that led to it. Every
/// program of the project (the app, the local game server, the bundle generator) reports the error that
/// ends it through this one function:
///
/// ```
/// lang::log::printError("dashmoor-gameserver", e.what());
/// // dashmoor-gameserver: Cannot read the scenario a\u001B[2J.json: errno 2 (No such file or directory)
/// ```
void printError(std::string_view program, std::string_view message);

} // namespace lang::log
