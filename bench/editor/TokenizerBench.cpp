/*
 * Times two ways of splitting the same generated console commands into tokens: the editor's
 * tokenizer and handTokenize, a single pass over the characters. Both timed loops start each line
 * with a fresh token store, so filling it from empty is part of either figure. Results go through
 * DoNotOptimize to keep the work from being removed; the two token lists are not compared.
 */
#include <benchmark/benchmark.h>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <editor/detail/Tokenizer.h>
#include <string>
#include <vector>

// Tokenizing 100 000 console lines, beside a hand-written loop that reads the same tokens with strtol and
// strtod into a vector of its own: the tokenizer should stay within 1.5x of it.

namespace {

// Cycles through four command shapes, 25 000 lines of each, so that words, strings, operators and
// hexadecimal, whole and fractional numbers all occur. Index 5 gives call "db.entity5"
// translation(12.5, 5) and index 7 gives set "a.b" 7.25.
std::vector<std::string> consoleLines() {
    std::vector<std::string> lines;
    lines.reserve(100000);
    for (int index = 0; index < 100000; ++index) {
        const std::string number = std::to_string(index);
        switch (index % 4) {
        case 0:
            lines.push_back("set \"host.app.item[" + number + "].transform\" 0x1F");
            break;
        case 1:
            lines.push_back("call \"db.entity" + number + "\" translation(12.5, " + number + ")");
            break;
        case 2:
            lines.push_back("print \"editor.types.ecs::Sprite.name\"");
            break;
        default:
            lines.push_back("set \"a.b\" " + number + ".25");
            break;
        }
    }
    return lines;
}

void Tokenize_100000Lines_Zelmar(benchmark::State& state) {
    const std::vector<std::string> lines = consoleLines();
    for (auto _ : state) {
        for (const std::string& line : lines) {
            editor::detail::Tokenizer tokens;
            benchmark::DoNotOptimize(tokens.parse(line, 0));
            benchmark::DoNotOptimize(tokens.tokens().data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}

/// The peer's token.
struct HandToken {
    // 1 is a word, 3 an integer, 4 a real, 5 a string and 6 an operator; 0 stays on the token
    // added just before handTokenize gives up.
    int kind = 0;
    std::string text;
    long integer = 0;
    double real = 0;
};

/// Splits `line` into words, strings, numbers (strtol, strtod) and one-character operators; false on an
/// unexpected character.
bool handTokenize(const std::string& line, std::vector<HandToken>& tokens) {
    const char* p = line.c_str();
    while (*p != '\0') {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;
        if (*p == '\0')
            break;
        HandToken& token = tokens.emplace_back();
        // The casts matter because the cctype functions are undefined for negative char values.
        if (std::isalpha(static_cast<unsigned char>(*p)) || *p == '_') {
            const char* start = p;
            while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')
                ++p;
            token.kind = 1;
            token.text.assign(start, p);
        } else if (*p == '"') {
            // There are no escapes: the string ends at the next quote, and text leaves both quotes
            // out.
            const char* close = std::strchr(p + 1, '"');
            if (close == nullptr)
                return false;
            token.kind = 5;
            token.text.assign(p + 1, close);
            p = close + 1;
        } else if (std::isdigit(static_cast<unsigned char>(*p))) {
            char* end = nullptr;
            if (p[0] == '0' && p[1] == 'x') {
                token.kind = 3;
                token.integer = std::strtol(p, &end, 16);
            } else {
                token.integer = std::strtol(p, &end, 10);
                token.kind = 3;
                // A point after the digits means a real, so the number is read again from its
                // start: 12.5 leaves 12 in integer and 12.5 in real, and end moves past the
                // fraction.
                if (*end == '.') {
                    token.kind = 4;
                    token.real = std::strtod(p, &end);
                }
            }
            p = end;
        } else if (std::strchr("=.:(),[]", *p) != nullptr) {
            // strchr would also match the terminator, but *p cannot be zero here. Reading p[1]
            // therefore stays within the string, and "::" becomes a single token.
            token.kind = 6;
            const int length = p[0] == ':' && p[1] == ':' ? 2 : 1;
            token.text.assign(p, p + length);
            p += length;
        } else {
            // A minus sign ends up here too, so a line with a negative number is rejected.
            return false;
        }
    }
    return true;
}

void Tokenize_100000Lines_Strtol(benchmark::State& state) {
    const std::vector<std::string> lines = consoleLines();
    for (auto _ : state) {
        for (const std::string& line : lines) {
            std::vector<HandToken> tokens;
            benchmark::DoNotOptimize(handTokenize(line, tokens));
            benchmark::DoNotOptimize(tokens.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}

BENCHMARK(Tokenize_100000Lines_Zelmar)->Unit(benchmark::kMillisecond);
BENCHMARK(Tokenize_100000Lines_Strtol)->Unit(benchmark::kMillisecond);

} // namespace
