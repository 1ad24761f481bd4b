#include <algorithm>
#include <cstring>
#include <gr/GraphicsException.h>
#include <gr/gles2/GL_EffectParser.h>
#include <io/BundleInputStream.h>
#include <io/InputStream.h>
#include <io/PathName.h>
#include <lang/Format.h>

namespace gr::gles2 {

namespace {

constexpr char INCLUDE[] = "#include";
constexpr std::size_t INCLUDE_LENGTH = sizeof INCLUDE - 1;

/// The bytes of the bundle file `path`, without a terminator.
std::vector<unsigned char> readBundleFile(const std::string& path) {
    io::BundleInputStream stream(path, io::BundleInputStream::READMODE_DEFAULT);
    return io::toVector(stream);
}

bool isSeparator(char c) {
    return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool isStructure(char c) {
    return c == '#' || c == ';' || c == '=' || c == '{' || c == '}';
}

} // namespace

void GL_EffectParser::loadAndPreProcess(const std::string& path, const std::vector<std::string>& lines,
                                        std::vector<char>& text) {
    const std::vector<unsigned char> bytes = readBundleFile(path);
    std::size_t prefix = 0;
    for (const std::string& line : lines)
        prefix += line.size() + 1;

    text.clear();
    text.reserve(prefix + bytes.size() + 1);
    for (const std::string& line : lines) {
        text.insert(text.end(), line.begin(), line.end());
        text.push_back('\n');
    }
    text.insert(text.end(), bytes.begin(), bytes.end());
    text.push_back('\0');
    parseIncludes(text, path);
}

void GL_EffectParser::parseIncludes(std::vector<char>& text, const std::string& path) {
    if (text.empty() || text.back() != '\0')
        text.push_back('\0');

    const io::PathName file(path);
    const std::string directory = file.parent().path();
    std::vector<std::string> seen{file.filename()};

    std::string name;
    const char* start = nullptr;
    const char* end = nullptr;
    while (findIncludeFilename(text.data(), path, name, start, end)) {
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            throw GraphicsException(lang::Format(
                "File {0} contains cyclic dependencies ({1}) which are not supported!", path, name));
        seen.push_back(name);

        const std::vector<unsigned char> included = readBundleFile(io::PathName(directory, name).path());
        const auto first = text.begin() + (start - text.data());
        const auto last = text.begin() + (end - text.data());
        const auto at = text.erase(first, last);
        text.insert(at, included.begin(), included.end());
    }
}

bool GL_EffectParser::findIncludeFilename(const char* text, const std::string& file, std::string& name,
                                          const char*& start, const char*& end) {
    const char* directive = std::strstr(text, INCLUDE);
    if (!directive)
        return false;

    const char* afterWord = directive + INCLUDE_LENGTH;
    const char* lineEnd = afterWord + std::strcspn(afterWord, "\n\r");
    const char* open = std::strchr(afterWord, '"');
    const char* close = open ? std::strchr(open + 1, '"') : nullptr;
    if (!open || open >= lineEnd || !close || close > lineEnd)
        throw GraphicsException(lang::Format("File {0}: Malformed #include!", file));

    name.assign(open + 1, close);
    start = directive;
    end = lineEnd;
    return true;
}

void GL_EffectParser::tokenize(const char* text, std::vector<std::string>& tokens, std::vector<int>& lines) {
    int line = 1;
    const char* run = nullptr;
    int runLine = 0;
    for (const char* c = text;; ++c) {
        const bool separator = isSeparator(*c);
        const bool structure = isStructure(*c);
        if (separator || structure) {
            if (run) {
                tokens.emplace_back(run, c);
                lines.push_back(runLine);
                run = nullptr;
            }
            if (structure) {
                tokens.emplace_back(1, *c);
                lines.push_back(line);
            }
        } else if (!run) {
            run = c;
            runLine = line;
        }
        if (*c == '\0')
            break;
        if (*c == '\n')
            ++line;
    }
}

} // namespace gr::gles2
