/*
 * Writes text to a stream, passing what is not printable through printable() first, and puts error
 * lines together for stderr.
 */
#include <lang/log/OutsideText.h>
#include <lang/log/PrintedLine.h>
#include <string>

namespace lang::log {

void print(std::FILE* stream, std::string_view text) {
    if (isPrintable(text)) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    const std::string shown = printable(text);
    std::fwrite(shown.data(), 1, shown.size(), stream);
}

void printError(std::string_view program, std::string_view message) {
    // Output already buffered for stdout goes out ahead of the error.
    std::fflush(stdout);
    std::string line;
    // The 3 are the colon, the space and the newline.
    line.reserve(program.size() + message.size() + 3);
    line.append(program).append(": ").append(message) += '\n';
    print(stderr, line);
}

} // namespace lang::log
