#pragma once

// The second way util::JSON::parse reads text, kept for the text that needs it and for tests that compare
// the two ways.

#include <string>
#include <util/JSON.h>

namespace util::json {

/// The value of `text` read through the tree of json_value nodes and its conversion: the same value as
/// util::JSON::parse gives (the same errors too), built through the public interface.
/// @throws JSON::ParseError as util::JSON::parse does.
JSON parseByTree(const std::string& text);

} // namespace util::json
