#pragma once

#include <cstdint>
#include <math/float2.h>
#include <string>

/// The arithmetic of the main screen, kept apart from the scene so that each rule reads (and is tested) on
/// its own: the launch countdown, the "Contacting server" dots and when the server's trouble is told, the
/// collection stars, the badge of a kart and the slide of the HUD panels.
namespace mainscreen {

/// Whole days left until the launch, rounded up: 86400 s is 1 day, 86401 s is 2. Computed in single
/// precision with the factor 1/86400 as a float, as the countdown always was. None (0 or less) for an
/// unknown launch time (-1) or one that has passed.
int daysToLaunch(int secondsUntilLaunch);

/// The caption under the countdown: "day to" for exactly one day, "days to" otherwise.
const char* daysCaption(int days);

/// Whether the countdown shows at all: not while the launch time is unknown (the state document has none,
/// -1) or is 0, which would read "0 days to".
bool countdownKnown(int secondsUntilLaunch);

/// The dots after "Contacting server" by phase 0 to 5.
const char* awesomeAnim(int phase);

/// The phase of the dots at the wall-clock time `millis`: the whole seconds modulo 6.
int networkStatusPhase(std::uint64_t millis);

/// "Contacting server" followed by the dots of `phase`.
std::string networkStatusText(int phase);

/// How many state requests in a row fail before the main screen tells the user that the server cannot be
/// reached: one failure may pass unnoticed, a server that keeps failing may not.
constexpr int STATE_FAILURES_TO_SAY = 3;

/// What the main screen tells the user once the state requests keep failing.
inline constexpr const char* STATE_TROUBLE_TEXT = "Please check your internet connection.";

/// The width in pixels of the bright stars for the collected share `ratio` (0 to 1) of a star sprite
/// `spriteWidth` pixels wide: the share truncated toward zero, but at least one pixel.
int brightStarsWidth(float ratio, int spriteWidth);

/// Where a kart's badge and flag sit on its picture, as fractions of the picture's size: the top-left
/// corner of the picture seen from its pivot, (-pivot.x / width, -pivot.y / height). A picture of no width
/// or height gives 0 on that axis.
math::float2 badgeFraction(const math::float2& pivot, float width, float height);

/// How far (0 to 1) the HUD panels have come in after `seconds` of their slide: sin(π/2 × t), 1 after a
/// second.
float hudSlideProgress(float seconds);

} // namespace mainscreen
