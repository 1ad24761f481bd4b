#pragma once

#include <map>
#include <string>
#include <util/JSON.h>

/// JSON text of the payloads that the platform shell hands over, such as a remote notification's: portable
/// code takes the text without platform types. The text is always valid JSON: it is written by
/// util::JSONWriter, keys and strings escaped.
///
/// ```
/// std::string text = util::dictionaryToJSON(payload);   // {"aps": {...}, ...} indented
/// listeners.notify(text);
/// ```
namespace util {

/// The indented JSON text of a dictionary: an Object, or Null for an empty dictionary (giving "{}").
/// @throws JSON::BadType for a value of any other type.
std::string dictionaryToJSON(const JSON& dictionary);

/// The indented JSON text of a dictionary of texts: one String member per pair ("{}" when it is empty).
std::string dictionaryToJSON(const std::map<std::string, std::string>& dictionary);

/// Appends the compact JSON text of a dictionary (an Object, or Null for an empty one) to `out`.
/// @throws JSON::BadType for a value of any other type.
void dictionaryToJSON(const JSON& dictionary, std::string& out);

/// Appends the compact JSON text of one item of a dictionary, of any type, to `out`.
void dictionaryItemToJSON(const JSON& item, std::string& out);

} // namespace util
