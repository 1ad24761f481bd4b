/*
 * Writes JSON values and string maps as text. The functions that return a string ask for the
 * pretty form, while those that take `out` append the non-pretty form after whatever the string
 * already holds.
 */
#include <util/JSONConversion.h>

namespace util {

namespace {

/// The text of a dictionary, an Object; Null stands for the empty dictionary.
std::string objectText(const JSON& dictionary, bool pretty) {
    // Null is answered before the type check, which lets only an Object through to the output.
    if (dictionary.isNull())
        return JSON(JSON::Members()).toString(pretty);
    dictionary.checkType(JSON::TYPE_OBJECT);
    return dictionary.toString(pretty);
}

} // namespace

std::string dictionaryToJSON(const JSON& dictionary) {
    return objectText(dictionary, true);
}

std::string dictionaryToJSON(const std::map<std::string, std::string>& dictionary) {
    JSON::Members members;
    for (const auto& [key, text] : dictionary)
        members.emplace(key, text);
    return JSON(std::move(members)).toString(true);
}

void dictionaryToJSON(const JSON& dictionary, std::string& out) {
    out += objectText(dictionary, false);
}

void dictionaryItemToJSON(const JSON& item, std::string& out) {
    out += item.toString(false);
}

} // namespace util
