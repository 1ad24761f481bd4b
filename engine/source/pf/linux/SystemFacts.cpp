#include "pf/linux/SystemFacts.h"

#include <fstream>
#include <map>

namespace pf::detail {

namespace {

/// The files read here are a few lines long; anything beyond this is not read.
constexpr std::streamsize MAX_FILE_SIZE = 64 * 1024;

/// The start of the file at `path`; false when it cannot be opened.
bool readSmallFile(const std::string& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    text.resize(MAX_FILE_SIZE);
    file.read(&text[0], MAX_FILE_SIZE);
    text.resize(static_cast<std::size_t>(file.gcount()));
    return true;
}

/// `text` without the blanks, line ends and NUL bytes that surround it (firmware values end with a line
/// feed, device-tree strings with a NUL).
std::string trimmed(const std::string& text) {
    static const std::string surrounding(" \t\r\n\v\f\0", 7);
    const std::size_t first = text.find_first_not_of(surrounding);
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(surrounding) - first + 1);
}

/// The trimmed content of the file at `path`; empty when it cannot be read.
std::string fileValue(const std::string& path) {
    std::string text;
    return readSmallFile(path, text) ? trimmed(text) : "";
}

/// The value of an os-release assignment, read the way a shell reads it: quotes removed, and a backslash
/// taking the next character as it is, outside single quotes.
std::string unquoted(const std::string& raw) {
    std::string value;
    char quote = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (quote == '\'') {
            if (c == '\'') {
                quote = 0;
            } else {
                value += c;
            }
        } else if (c == '\\' && i + 1 < raw.size()) {
            value += raw[++i];
        } else if (c == '"') {
            quote = quote ? 0 : '"';
        } else if (c == '\'' && !quote) {
            quote = '\'';
        } else {
            value += c;
        }
    }
    return value;
}

/// The assignments of an os-release file: "KEY=value" lines; blank lines and "#" comments are skipped.
std::map<std::string, std::string> parseOSRelease(const std::string& text) {
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = trimmed(text.substr(start, end - start));
        const std::size_t equals = line.find('=');
        if (!line.empty() && line[0] != '#' && equals != std::string::npos) {
            values[trimmed(line.substr(0, equals))] = unquoted(trimmed(line.substr(equals + 1)));
        }
        start = end + 1;
    }
    return values;
}

/// The value of `key`, or `fallback` when it is missing or empty.
std::string valueOr(const std::map<std::string, std::string>& values, const std::string& key,
                    const std::string& fallback) {
    const auto found = values.find(key);
    return found == values.end() || found->second.empty() ? fallback : found->second;
}

} // namespace

SystemFacts readSystemFacts(const std::string& root, const std::string& kernelRelease) {
    std::string osRelease;
    if (!readSmallFile(root + "/etc/os-release", osRelease)) {
        readSmallFile(root + "/usr/lib/os-release", osRelease);
    }
    const std::map<std::string, std::string> release = parseOSRelease(osRelease);

    SystemFacts facts;
    facts.osName = valueOr(release, "NAME", "Linux");
    facts.osVersion = valueOr(release, "VERSION_ID", kernelRelease);
    facts.model = fileValue(root + "/sys/firmware/devicetree/base/model");
    if (facts.model.empty()) {
        facts.model = fileValue(root + "/sys/class/dmi/id/product_name");
    }
    facts.manufacturer = fileValue(root + "/sys/class/dmi/id/sys_vendor");
    return facts;
}

} // namespace pf::detail
