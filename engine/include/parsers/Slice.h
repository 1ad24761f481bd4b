#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace parsers {

/// A part of the input text, valid as long as that text lives.
struct Slice {
    /// The characters as a view into the input.
    std::string_view view() const { return std::string_view(begin, size()); }

    /// A copy of the characters.
    std::string str() const { return std::string(begin, end); }

    /// The number of characters.
    std::size_t size() const { return static_cast<std::size_t>(end - begin); }

    const char* begin;
    const char* end;
};

} // namespace parsers
