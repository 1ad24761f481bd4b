#pragma once

#include <algorithm>
#include <string_view>

namespace pf::detail {

/// Whether `text` is a URL scheme: a letter, then letters, digits, "+", "-" and ".".
inline bool isUrlScheme(std::string_view text) {
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    return !text.empty() && isLetter(text.front()) && std::all_of(text.begin(), text.end(), [&](char c) {
        return isLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

} // namespace pf::detail
