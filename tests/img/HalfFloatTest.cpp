/*
 * Pins down the conversion between 32-bit floats and 16-bit halves in both directions. A table
 * fixes how narrowing treats rounding, overflow, subnormals and NaN, and a loop over the 65536
 * half patterns checks widening and the way back. Two helpers move raw bits in and out of a float.
 */
#include "img/detail/HalfFloat.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using img::detail::floatToHalf;
using img::detail::halfToFloat;

namespace {

// Copying the bytes avoids the undefined behaviour of reading a float through an integer pointer.
float fromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

TEST(HalfFloat, Narrowing) {
    struct Case {
        const char* what;
        float value;
        std::uint16_t half;
    };
    // Ties go away from zero, not to even: 1 + 1/2048 lies midway between 0x3C00 and 0x3C01 and
    // becomes the odd one. Near 65504 the step is 32, so 65520 is the tie that overflows to
    // infinity. 2047.9 rounds to 2048 = 2^11, exponent field 11 + 15 = 26, hence 0x6800.
    const Case cases[] = {
        {"one", 1.0f, 0x3C00},
        {"largest half", 65504.0f, 0x7BFF},
        {"halfway above the largest half rounds to infinity", 65520.0f, 0x7C00},
        {"just below that halfway point", 65519.0f, 0x7BFF},
        {"negative overflow keeps the sign", -1.0e6f, 0xFC00},
        {"a carry out of the mantissa raises the exponent", 2047.9f, 0x6800},
        {"halfway between two halves goes up in magnitude", 1.0f + 1.0f / 2048, 0x3C01},
        {"negative halfway goes down", -(1.0f + 1.0f / 2048), 0xBC01},
        {"below halfway rounds down", 1.0f + 1.0f / 4096, 0x3C00},
        {"smallest subnormal", std::ldexp(1.0f, -24), 0x0001},
        {"half the smallest subnormal rounds up", std::ldexp(1.0f, -25), 0x0001},
        {"below 2^-25 is +0", std::ldexp(0.99f, -25), 0x0000},
        {"a tiny negative drops its sign", -1.0e-9f, 0x0000},
        {"negative subnormal", -std::ldexp(3.0f, -24), 0x8003},
        {"largest subnormal", std::ldexp(1023.0f, -24), 0x03FF},
        {"subnormal rounding into the smallest normal", std::ldexp(1023.5f, -24), 0x0400},
        {"infinity", std::numeric_limits<float>::infinity(), 0x7C00},
        {"negative infinity", -std::numeric_limits<float>::infinity(), 0xFC00},
        {"NaN keeps its top mantissa bits", fromBits(0x7FC00000), 0x7E00},
        {"NaN whose top mantissa bits are zero stays NaN", fromBits(0xFF800001), 0xFC01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(floatToHalf(c.value), c.half);
    }
}

TEST(HalfFloat, EveryHalfWidensExactlyAndNarrowsBack) {
    // The counter is wider than 16 bits because a 16-bit one would wrap and never exceed 0xFFFF.
    for (std::uint32_t half = 0; half <= 0xFFFF; ++half) {
        const float value = halfToFloat(static_cast<std::uint16_t>(half));
        const std::uint32_t exponent = (half >> 10) & 31;
        if (exponent == 31 && (half & 0x3FF) != 0) {
            ASSERT_TRUE(std::isnan(value)) << std::hex << half;
            // The ten mantissa bits of a half become the top ten of the float's 23, a shift of 13.
            ASSERT_EQ(bitsOf(value) & 0x7FE000u, (half & 0x3FFu) << 13)
                << "NaN payload of " << std::hex << half;
            continue;
        }
        if (half == 0x8000) { // -0 narrows to +0: magnitudes below 2^-25 lose their sign
            ASSERT_EQ(bitsOf(value), 0x80000000u);
            ASSERT_EQ(floatToHalf(value), 0);
            continue;
        }
        ASSERT_EQ(floatToHalf(value), half) << std::hex << half;
    }
    EXPECT_EQ(halfToFloat(0x0001), std::ldexp(1.0f, -24));
    // Exponent field 13 and mantissa 341 give 2^-2 x (1 + 341 / 1024).
    EXPECT_EQ(halfToFloat(0x3555), 0.333251953125f);
    EXPECT_EQ(halfToFloat(0xFC00), -std::numeric_limits<float>::infinity());
}
