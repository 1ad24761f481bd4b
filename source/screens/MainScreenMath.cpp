/*
 * Pure functions that turn times, shares and sizes into the numbers and captions the main screen
 * shows; they keep no state.
 */
#include "screens/MainScreenMath.h"

#include <algorithm>
#include <cmath>

namespace mainscreen {
namespace {

// Phases 4 and 5 share four dots, so the longest text stays for two seconds.
const char* const NETWORK_STATUS_DOTS[] = {"", ".", "..", "...", "....", "...."};

} // namespace

int daysToLaunch(int secondsUntilLaunch) {
    if (!countdownKnown(secondsUntilLaunch)) {
        return 0;
    }
    return static_cast<int>(std::ceil(static_cast<float>(secondsUntilLaunch) * 1.1574074e-05f));
}

const char* daysCaption(int days) {
    return days == 1 ? "day to" : "days to";
}

bool countdownKnown(int secondsUntilLaunch) {
    return secondsUntilLaunch > 0;
}

const char* awesomeAnim(int phase) {
    return phase >= 0 && phase < 6 ? NETWORK_STATUS_DOTS[phase] : "";
}

int networkStatusPhase(std::uint64_t millis) {
    // For example, 7500 ms is 7 whole seconds, so phase 1 and one dot.
    return static_cast<int>((millis / 1000) % 6);
}

std::string networkStatusText(int phase) {
    return std::string("Contacting server") + awesomeAnim(phase);
}

int brightStarsWidth(float ratio, int spriteWidth) {
    // 0.25 of 200 pixels gives 50; 0.001 gives 0, raised to 1.
    return std::max(1, static_cast<int>(ratio * static_cast<float>(spriteWidth)));
}

math::float2 badgeFraction(const math::float2& pivot, float width, float height) {
    return math::float2(width != 0.0f ? -pivot.x / width : 0.0f, height != 0.0f ? -pivot.y / height : 0.0f);
}

float hudSlideProgress(float seconds) {
    return seconds > 1.0f ? 1.0f : std::sin(1.5707951f * seconds);
}

} // namespace mainscreen
