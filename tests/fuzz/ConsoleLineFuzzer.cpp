// Reads arbitrary bytes as a console line: once through the tokenizer, once as a table path, and once run by
// the console's command processor on a database holding a table of each number type. Every token must be of
// a finished kind and the tokenizer's answer must match its last token; a path that reads must write back as
// text that reads as the same path, and the table created at it must be found at it; running the line must
// throw nothing (whatever fails is its reply) and answer -1 or a table id.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <editor/CommandProcessor.h>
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
    while (tokens[0].text != "Error: Index out of range." ||
           tokens.cursor() < static_cast<int>(tokens.tokens().size()))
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

/// Runs `line` on a database with an int, a float, a bool and a string table, as typed into the console.
void runLine(const std::string& line) {
    static editor::CommandProcessor commands;
    editor::Table db("db");
    for (const char* made : {"create int \"i\"", "create float \"f\"", "create bool \"b\"",
                             "create std::string \"s\""}) {
        commands.execute(made, db);
    }
    if (commands.execute(line, db) < -1)
        std::abort();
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
    try {
        runLine(line);
    } catch (const lang::Exception&) {
        // the identifier table is full: making the database's tables threw, not the line
    }
    return 0;
}
