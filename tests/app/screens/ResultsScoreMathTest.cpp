// The arithmetic of the results screen's score sequence.

#include <gtest/gtest.h>
#include <screens/ResultsScoreMath.h>

namespace {

using namespace resultsscore;

TEST(ResultsScoreMath, ALevelUpIsACrossedWholeLevel) {
    struct Case {
        float level;
        float delta;
        bool up;
    };
    const Case cases[] = {
        {4.0f, 1.0f, true},   // 3 -> 4
        {3.6f, 0.6f, false},  // 3 -> 3.6
        {4.5f, 1.5f, true},   // 3 -> 4.5
        {6.2f, 0.0f, false},  // no change
        {7.0f, 2.5f, true},   // 4.5 -> 7
        {3.0f, -0.5f, false}, // 3.5 -> 3: a level lost is no level-up
    };
    for (const Case& c : cases) {
        EXPECT_EQ(raisesLevel(c.level, c.delta), c.up) << c.level << " " << c.delta;
    }
}

TEST(ResultsScoreMath, TheGaugeFillsFromThePreviousLevelAsTheTotalDrains) {
    // From 3 to 4.5 with a race total of 90.
    EXPECT_FLOAT_EQ(levelWhileFilling(3.0f, 1.5f, 90, 90), 3.0f);
    EXPECT_FLOAT_EQ(levelWhileFilling(3.0f, 1.5f, 45, 90), 3.75f);
    EXPECT_FLOAT_EQ(levelWhileFilling(3.0f, 1.5f, 30, 90), 4.0f);
    EXPECT_FLOAT_EQ(levelWhileFilling(3.0f, 1.5f, 0, 90), 4.5f);
    // Nothing to count: the whole change shows at once, never a division by zero.
    EXPECT_FLOAT_EQ(levelWhileFilling(3.0f, 1.5f, 0, 0), 4.5f);
}

TEST(ResultsScoreMath, TheRaceScoreGrowsToFortyEightWithoutDividingByZero) {
    EXPECT_FLOAT_EQ(raceScoreFontSize(0, 90), 30.0f);
    EXPECT_FLOAT_EQ(raceScoreFontSize(45, 90), 39.0f);
    EXPECT_FLOAT_EQ(raceScoreFontSize(90, 90), 48.0f);
    EXPECT_FLOAT_EQ(raceScoreFontSize(90, 0), 30.0f);
    EXPECT_FLOAT_EQ(raceScoreFontSize(0, 0), 30.0f);
}

TEST(ResultsScoreMath, GaugeWidthsInArtPixels) {
    // A gauge of 480 pixels: a whole level starts at the minimum of 2 pixels; half way is 240.
    EXPECT_EQ(startGaugeWidth(480, 3.0f), 2);
    EXPECT_EQ(startGaugeWidth(480, 3.5f), 241);
    EXPECT_EQ(gaugeWidth(480, 0.0f), 1);
    EXPECT_EQ(gaugeWidth(480, 0.5f), 240);
    EXPECT_EQ(gaugeWidth(480, 1.0f), 480);
}

TEST(ResultsScoreMath, SparksTravelAlongTheGauge) {
    // Sheet scale 0.5, a 1024-pixel screen: 744.7273 / 1024 design units per pixel.
    const float k = 744.7273f / 1024.0f;
    // 4 art pixels at the start; width - 8 at the end, in screen pixels.
    EXPECT_NEAR(sparkOffset(480, 0.0f, 0.5f, k), 4.0f * 4.0f / 11.0f / 0.5f / k, 1e-3f);
    EXPECT_NEAR(sparkOffset(480, 1.0f, 0.5f, k), 472.0f * 4.0f / 11.0f / 0.5f / k, 1e-2f);
    EXPECT_EQ(sparkOffset(480, 0.5f, 0.0f, k), 0.0f);
}

TEST(ResultsScoreMath, EventIconsNameTheLogoCodeAndDimAnUnclaimedBonus) {
    EXPECT_EQ(eventIconName("EVENT_LOGO_BOOST", 15), "RESULTS_EVENT_ICON_BOOST");
    EXPECT_EQ(eventIconName("EVENT_LOGO_DRIFTING", 0), "RESULTS_EVENT_ICON_DRIFTING_DIM");
    EXPECT_EQ(eventIconName("EVENT_LOGO_LOOSETYRE", -2), "RESULTS_EVENT_ICON_LOOSETYRE_DIM");
    EXPECT_EQ(eventIconName("EVENT", 1), "RESULTS_EVENT_ICON_");
}

} // namespace
