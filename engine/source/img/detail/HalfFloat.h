#pragma once

#include <cstdint>
#include <cstring>

namespace img::detail {

/// Widens an IEEE 754 half to a single exactly: subnormals are renormalised,
/// infinities and NaNs (with their mantissa) kept.
inline float halfToFloat(std::uint16_t half) {
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
    std::uint32_t exponent = (half >> 10) & 0x1Fu;
    std::uint32_t mantissa = half & 0x3FFu;
    std::uint32_t bits;
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent != 0) {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        bits = sign;
    } else {
        exponent = 113;
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x3FFu) << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

/// Narrows a single to the nearest IEEE 754 half, a value halfway between two
/// halves going to the one of larger magnitude. Too large gives infinity with
/// the sign kept; NaN stays NaN (its top mantissa bits, or 1 when those are 0);
/// magnitudes below 2^-25 give +0.
inline std::uint16_t floatToHalf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    const std::uint32_t mantissa = bits & 0x7FFFFFu;

    if (exponent == 0xFF) {
        if (mantissa == 0)
            return static_cast<std::uint16_t>(sign | 0x7C00u);
        const std::uint32_t top = mantissa >> 13;
        return static_cast<std::uint16_t>(sign | 0x7C00u | (top != 0 ? top : 1u));
    }
    if ((bits & 0x7FFFFFFFu) < 0x33000000u) // below 2^-25
        return 0;

    const int halfExponent = static_cast<int>(exponent) - 112;
    if (halfExponent >= 31)
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    if (halfExponent <= 0) {
        // Subnormal half: the mantissa with its implicit bit in units of 2^-24.
        const std::uint32_t full = mantissa | 0x800000u;
        const std::uint32_t shift = 126u - exponent; // 14 to 24
        const std::uint32_t rounded = (full >> shift) + ((full >> (shift - 1)) & 1u);
        return static_cast<std::uint16_t>(sign | rounded);
    }
    std::uint32_t half = (static_cast<std::uint32_t>(halfExponent) << 10) | (mantissa >> 13);
    half += (mantissa >> 12) & 1u; // a carry out of the mantissa raises the exponent
    if (half >= 0x7C00u)
        half = 0x7C00u;
    return static_cast<std::uint16_t>(sign | half);
}

} // namespace img::detail
