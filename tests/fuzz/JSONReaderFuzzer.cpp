// Feeds arbitrary bytes to util::JSON::parse. Every malformed text must give a util::JSON::ParseError (any
// other exception escapes and counts as a crash), the reader's two ways (straight to the final nodes, and
// through the tree of json_value nodes) must agree on the value or the error, and every Object or Array the
// reader accepts must be written as ASCII text that reads back as an equal value, in both the compact and
// the indented form, alike by toString(), by a util::JSONWriter and from a heap copy. The strict reading
// (parseStrict) takes no more than the loose one: an Object or Array it takes, the loose reading takes as
// the same value; and whatever it takes, scalars included, is written as text that it reads back as an
// equal value.

#include "util/json/reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <util/JSON.h>
#include <util/JSONWriter.h>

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
    std::string error;
    try {
        value.parse(text);
    } catch (const util::JSON::ParseError& e) {
        error = e.what();
    }
    std::string treeError;
    util::JSON tree;
    try {
        tree = util::json::parseByTree(text);
    } catch (const util::JSON::ParseError& e) {
        treeError = e.what();
    }
    if (error != treeError || (error.empty() && tree != value))
        std::abort();
    util::JSON strict;
    bool strictTook = true;
    try {
        strict.parseStrict(text);
    } catch (const util::JSON::ParseError&) {
        strictTook = false;
    }
    if (strictTook) {
        if ((strict.isArray() || strict.isObject()) && (!error.empty() || strict != value))
            std::abort();
        util::JSON back;
        back.parseStrict(strict.toString()); // a ParseError here escapes, as below
        if (back != strict)
            std::abort();
    }
    if (!error.empty())
        return 0;
    // Blank text reads as Null, which JSON text can only hold inside an Object or an Array.
    if (value.isNull())
        return 0;
    // A copy lives on the heap; it must equal the parsed tree and read the same.
    const util::JSON copy(value);
    if (copy != value)
        std::abort();
    for (const bool pretty : {false, true}) {
        const std::string written = value.toString(pretty);
        if (!isPlainText(written, pretty) || copy.toString(pretty) != written)
            std::abort();
        util::JSONWriter writer(pretty);
        value.visit("", writer);
        if (writer.getText() != written)
            std::abort();
        util::JSON back;
        back.parse(written); // a ParseError here escapes: the writer wrote what the reader refuses
        if (back != value)
            std::abort();
    }
    return 0;
}
