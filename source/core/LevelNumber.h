#pragma once

#include <cmath>
#include <limits>

/// Levels are floats whose whole part is the level shown ("Level 3") and whose fraction is how far the
/// gauge has filled towards the next one. Every conversion of a level to an int goes through wholeLevel(),
/// so that no level, however it came, converts outside the range of an int.
namespace levels {

/// The range of levels a stored or received document may hold: every float level in it has a whole part
/// that fits an int (the largest float below 2^31 is 2147483520).
constexpr double MIN_LEVEL = -2147483648.0;
constexpr double MAX_LEVEL = 2147483520.0;

/// The whole part of `level`, truncated toward zero and clamped into the range of an int; 0 for
/// not-a-number.
inline int wholeLevel(float level) {
    if (std::isnan(level)) {
        return 0;
    }
    if (level >= static_cast<float>(MAX_LEVEL)) {
        return static_cast<int>(MAX_LEVEL);
    }
    if (level <= static_cast<float>(MIN_LEVEL)) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(level);
}

/// The fraction of a level, level − wholeLevel(level); 0 for a level outside the range above or
/// not-a-number.
inline float levelFraction(float level) {
    if (!(level > static_cast<float>(MIN_LEVEL) && level < static_cast<float>(MAX_LEVEL))) {
        return 0.0f;
    }
    return level - static_cast<float>(wholeLevel(level));
}

} // namespace levels
