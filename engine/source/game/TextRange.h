#pragma once

#include <lang/String.h>
#include <string>

namespace game::detail {

/// The code points of `text` from `first`, at most `count` of them: first is clamped into 0..length and the
/// count cut at the end (a negative count gives nothing).
inline std::u32string clampedRange(const std::u32string& codes, int first, int count) {
    const auto length = static_cast<long long>(codes.size());
    const long long start = first < 0 ? 0 : (first > length ? length : first);
    const long long n = count < 0 ? 0 : (count > length - start ? length - start : count);
    return codes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(n));
}

/// Whether `text` is well-formed UTF-8 as the engine's converter reads it.
inline bool isUTF8(const std::string& text, const std::u32string& codes) {
    return lang::string::toUTF8string(codes) == text;
}

} // namespace game::detail
