#pragma once

#include <string>

namespace parsers {

/// Why a parser failed. The text is empty when the parser ran quiet.
struct ParseError {
    std::string text;
};

} // namespace parsers
