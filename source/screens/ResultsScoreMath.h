#pragma once

#include <string>

/// The arithmetic of the results screen's score sequence: level changes, the level gauge, the size of the
/// race score and the race-event icon names. Pure functions, so that each formula can be checked on its own.
///
/// Levels are floats whose integer part is the level shown ("Level 3") and whose fraction is how far the
/// gauge has filled towards the next one. A float is truncated toward zero.
///
/// ```
/// resultsscore::raisesLevel(4.5f, 1.5f);            // true: from 3 to 4.5
/// resultsscore::levelWhileFilling(3.0f, 1.5f, 45, 90); // 3.75: half of the race total counted
/// ```
namespace resultsscore {

/// The integer part of a level (levels::wholeLevel: clamped into an int).
int levelNumber(float level);

/// The fraction of a level: level − levelNumber(level) (levels::levelFraction: 0 outside an int's range).
float levelFraction(float level);

/// Whether a race that moved the level by `levelDelta` to `level` crossed a whole level: the integer part of
/// the level before the race is below that of the level now.
bool raisesLevel(float level, float levelDelta);

/// The level the gauge shows while the race total drains into it: the level before the race (`previous`)
/// plus the share of `levelDelta` that the points counted so far stand for, 1 − remaining ÷ full. With
/// nothing to count (`full` 0 or below) the whole change shows at once.
float levelWhileFilling(float previous, float levelDelta, int remaining, int full);

/// The font size of the race score: 30 + 18 × total ÷ scoreDelta, growing to 48 as the total reaches the
/// race's score. A score change of 0 gives the base size 30 instead of dividing by it.
float raceScoreFontSize(int total, int scoreDelta);

/// The width in art pixels that the level gauge of `width` pixels shows when the level bar appears, for the
/// level before the race: trunc((width − 1) × fraction + 1) + 1.
int startGaugeWidth(int width, float previousLevel);

/// The width in art pixels that the gauge shows for a level fraction `fraction` while it fills:
/// trunc(fraction × (width − 1) + 1).
int gaugeWidth(int width, float fraction);

/// Where the gauge's sparks sit for the fraction `fraction`, in screen pixels from the gauge's left end:
/// from 4 art pixels to `width` − 8 along the gauge. `sheetScale` is the gauge sheet's scale and `scaling`
/// the design units per screen pixel; 0 when either is 0.
float sparkOffset(int width, float fraction, float sheetScale, float scaling);

/// The icon of a race event in a player row: "RESULTS_EVENT_ICON_" and the code of its logo sprite
/// ("EVENT_LOGO_BOOST" gives "BOOST"), with "_DIM" for a bonus below 1 (an event the player did not claim).
std::string eventIconName(const std::string& logoSprite, int bonus);

} // namespace resultsscore
