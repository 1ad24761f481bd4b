#pragma once

// Byte-level helpers for the surface format tests.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace imgtest {

using Bytes = std::vector<std::uint8_t>;

/// Singles as little-endian bytes, in order.
inline Bytes floatBytes(std::initializer_list<float> values) {
    Bytes out;
    for (float value : values) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    return out;
}

/// Halves as little-endian bytes, in order.
inline Bytes halfBytes(std::initializer_list<std::uint16_t> values) {
    Bytes out;
    for (std::uint16_t value : values) {
        out.push_back(static_cast<std::uint8_t>(value));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return out;
}

/// "0A 0B ..." for failure messages.
inline std::string hex(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t byte : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

} // namespace imgtest
