// The one conversion of a level to an int: the whole part, clamped, and the fraction that goes with it.

#include "core/LevelNumber.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(LevelNumberTest, TheWholePartAndFractionOfEveryLevelFitTheirTypes) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float level;
        int whole;
        float fraction;
    } cases[] = {
        {3.25f, 3, 0.25f},
        {0.0f, 0, 0.0f},
        {-0.5f, 0, -0.5f}, // truncated toward zero, as a level always was
        {2147483520.0f, 2147483520, 0.0f},
        {2147483648.0f, 2147483520, 0.0f},
        {1e10f, 2147483520, 0.0f},
        {inf, 2147483520, 0.0f},
        {-2147483648.0f, std::numeric_limits<int>::min(), 0.0f},
        {-1e10f, std::numeric_limits<int>::min(), 0.0f},
        {-inf, std::numeric_limits<int>::min(), 0.0f},
        {std::nanf(""), 0, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(levels::wholeLevel(c.level), c.whole) << c.level;
        EXPECT_EQ(levels::levelFraction(c.level), c.fraction) << c.level;
    }
}

} // namespace
