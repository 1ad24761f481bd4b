// The main screen's arithmetic: the countdown, the "Contacting server" dots, the stars, the badge corner and
// the HUD slide.

#include <cmath>
#include <gtest/gtest.h>
#include <screens/MainScreenMath.h>

namespace {

// The part of a day left counts as a whole one: 86401 is one second over a day and gives 2. At 0
// and below, the countdown is unknown and the days are 0, for which the caption is still the
// plural one.
TEST(MainScreenMathTest, TheCountdownRoundsUpToWholeDaysAndHidesWithoutALaunchTime) {
    const struct {
        int seconds;
        bool shown;
        int days;
        const char* caption;
    } cases[] = {
        {86400, true, 1, "day to"},     {86401, true, 2, "days to"},   {1, true, 1, "day to"},
        {172800, true, 2, "days to"},   {864000, true, 10, "days to"}, {0, false, 0, "days to"},
        {-1, false, 0, "days to"}, // no launch time in the state document
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(mainscreen::countdownKnown(c.seconds), c.shown);
        EXPECT_EQ(mainscreen::daysToLaunch(c.seconds), c.days);
        EXPECT_STREQ(mainscreen::daysCaption(mainscreen::daysToLaunch(c.seconds)), c.caption);
    }
}

// The phase is the whole seconds modulo 6, so 1765800007000 ms is second 1765800007, which leaves
// 1 and shows one dot.
TEST(MainScreenMathTest, TheNetworkStatusDotsFollowTheSecondsInSixPhases) {
    const struct {
        std::uint64_t millis;
        const char* text;
    } cases[] = {
        {0, "Contacting server"},           {999, "Contacting server"},
        {1000, "Contacting server."},       {2500, "Contacting server.."},
        {3000, "Contacting server..."},     {4000, "Contacting server...."},
        {5999, "Contacting server...."}, // the fifth phase repeats the fourth's dots
        {6000, "Contacting server"},        {1765800007000ull, "Contacting server."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mainscreen::networkStatusText(mainscreen::networkStatusPhase(c.millis)), c.text) << c.millis;
    }
}

// The width is cut down, not rounded: 56 / 13 is 4.3 and gives 4, and 12 * 56 / 13 is 51.7 and
// gives 51.
TEST(MainScreenMathTest, BrightStarsShowTheCollectedShareButNeverNothing) {
    EXPECT_EQ(mainscreen::brightStarsWidth(1.0f / 13.0f, 56), 4);
    EXPECT_EQ(mainscreen::brightStarsWidth(1.0f / 13.0f, 10), 1) << "truncated to 0, raised to 1";
    EXPECT_EQ(mainscreen::brightStarsWidth(12.0f / 13.0f, 56), 51);
    EXPECT_EQ(mainscreen::brightStarsWidth(1.0f, 56), 56);
}

// The fraction is the negated anchor over the size: -64 / 128 is -0.5 and -87 / 87 is -1. A size
// of 0 has to be caught before that division.
TEST(MainScreenMathTest, TheBadgeSitsOnThePicturesTopLeftCornerAndAFlatPictureGivesNoNaN) {
    const math::float2 corner = mainscreen::badgeFraction(math::float2(64, 87), 128, 87);
    EXPECT_FLOAT_EQ(corner.x, -0.5f);
    EXPECT_FLOAT_EQ(corner.y, -1.0f);
    const math::float2 flat = mainscreen::badgeFraction(math::float2(3, 4), 0, 0);
    EXPECT_EQ(flat.x, 0.0f);
    EXPECT_EQ(flat.y, 0.0f);
}

// Half a second is an eighth of a turn, whose sine is the square root of 0.5. Past one second the
// sine would fall again, so the progress is held at exactly 1.
TEST(MainScreenMathTest, TheHudSlidesInOnAQuarterSineWithinOneSecond) {
    EXPECT_EQ(mainscreen::hudSlideProgress(0.0f), 0.0f);
    EXPECT_NEAR(mainscreen::hudSlideProgress(0.5f), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(mainscreen::hudSlideProgress(1.0f), 1.0f, 1e-5f);
    EXPECT_EQ(mainscreen::hudSlideProgress(1.01f), 1.0f);
}

} // namespace
