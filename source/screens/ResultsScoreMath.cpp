/*
 * Turns a race's level and score figures into the numbers and names the results screen draws. The
 * split of a level into whole part and fraction comes from core/LevelNumber.h, and the level-up
 * test and starting gauge width build on it. The fraction of what levelWhileFilling returns is
 * meant for gaugeWidth and sparkOffset. No state is kept between calls.
 */
#include "screens/ResultsScoreMath.h"

#include "core/LevelNumber.h"

namespace resultsscore {
namespace {

/// The logo sprites of the race events begin with "EVENT_LOGO_"; the rest is the event's code.
const std::string EVENT_LOGO_PREFIX = "EVENT_LOGO_";

} // namespace

int levelNumber(float level) {
    return levels::wholeLevel(level);
}

float levelFraction(float level) {
    return levels::levelFraction(level);
}

bool raisesLevel(float level, float levelDelta) {
    return levelNumber(level - levelDelta) < levelNumber(level);
}

float levelWhileFilling(float previous, float levelDelta, int remaining, int full) {
    // The casts come before the division: as ints, 45 / 90 would be 0 and half a count would look
    // complete.
    const float counted = full > 0 ? 1.0f - static_cast<float>(remaining) / static_cast<float>(full) : 1.0f;
    return previous + levelDelta * counted;
}

float raceScoreFontSize(int total, int scoreDelta) {
    if (scoreDelta == 0) {
        return 30.0f;
    }
    return 30.0f + 18.0f * static_cast<float>(total) / static_cast<float>(scoreDelta);
}

int startGaugeWidth(int width, float previousLevel) {
    // One pixel wider than gaugeWidth for the same fraction: width 101 at 0.5 gives 52 here and 51
    // there.
    return static_cast<int>(static_cast<float>(width - 1) * levelFraction(previousLevel) + 1.0f) + 1;
}

int gaugeWidth(int width, float fraction) {
    return static_cast<int>(fraction * static_cast<float>(width - 1) + 1.0f);
}

float sparkOffset(int width, float fraction, float sheetScale, float scaling) {
    // 16/11 design units are 4 art pixels at 4/11 design units per pixel; 1/2.75 is that factor too.
    constexpr float START = 1.4545455f;
    const float divisor = sheetScale * scaling;
    if (divisor == 0.0f) {
        return 0.0f;
    }
    return (START + fraction * (static_cast<float>(width - 8) / 2.75f - START)) / divisor;
}

std::string eventIconName(const std::string& logoSprite, int bonus) {
    // The size check keeps substr within the string; a name no longer than the prefix gives an
    // empty code.
    const std::string code = logoSprite.size() > EVENT_LOGO_PREFIX.size()
                                 ? logoSprite.substr(EVENT_LOGO_PREFIX.size())
                                 : std::string();
    return "RESULTS_EVENT_ICON_" + code + (bonus < 1 ? "_DIM" : "");
}

} // namespace resultsscore
