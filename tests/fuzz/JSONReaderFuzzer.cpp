// Feeds arbitrary bytes to util::JSON::parse. Every malformed text must give a util::JSON::ParseError (any
// other exception escapes and counts as a crash), and every Object or Array the reader accepts must be
// written as ASCII text that reads back as an equal value, in both the compact and the indented form.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <util/JSON.h>

namespace {

/// Whether every byte of `text` is printable ASCII, or a tab or line feed of the indented form.
bool isPlainText(const std::string& text, bool pretty) {
    for (const char c : text) {
        const bool printable = c >= 32 && c <= 126;
        if (!printable && !(pretty && (c == '\t' || c == '\n')))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    util::JSON value;
    try {
        value.parse(text);
    } catch (const util::JSON::ParseError&) {
        return 0;
    }
    // Blank text reads as Null, which JSON text can only hold inside an Object or an Array.
    if (value.isNull())
        return 0;
    for (const bool pretty : {false, true}) {
        const std::string written = value.toString(pretty);
        if (!isPlainText(written, pretty))
            std::abort();
        util::JSON back;
        back.parse(written); // a ParseError here escapes: the writer wrote what the reader refuses
        if (back != value)
            std::abort();
    }
    return 0;
}
