// Reads arbitrary bytes as a console line: once through the tokenizer and once as a table path. Every token
// must be of a finished kind and the tokenizer's answer must match its last token; a path that reads must
// write back as text that reads as the same path, and the table created at it must be found at it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <editor/Path.h>
#include <editor/Table.h>
#include <editor/detail/Tokenizer.h>
#include <lang/Exception.h>
#include <string>

namespace {

void checkTokens(const std::string& line) {
    using editor::detail::Token;
    editor::detail::Tokenizer tokens;
    const bool parsed = tokens.parse(line, 0);
    if (tokens.tokens().empty() || parsed != (tokens.tokens().back().kind != Token::ERROR))
        std::abort();
    for (const Token& token : tokens.tokens()) {
        if (token.kind == Token::VALUE || token.kind < Token::ERROR || token.kind > Token::OPERATOR)
            std::abort();
    }
    while (tokens[0].text != "Error: Index out of range." || tokens.cursor() < static_cast<int>(tokens.tokens().size()))
        ++tokens;
}

void checkPath(const std::string& line) {
    editor::Path path;
    unsigned long position = 0;
    if (!path.extract(line, position))
        return;
    editor::Path again;
    unsigned long written = 0;
    if (!again.extract(path.toString(), written) || again != path)
        std::abort();
    editor::Table root("db");
    editor::Table* created = root.createTable(path);
    unsigned long found = 0;
    if (root.findTable(path, found) != created)
        std::abort();
    root.printHierarchy(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    checkTokens(line);
    try {
        checkPath(line);
    } catch (const lang::Exception&) {
        // the identifier table is full
    }
    return 0;
}
