// The level screen on the headless host: its two visits, its music and the rating prompt after level-ups.

#include "app/screens/ResultsScreenFixture.h"

#include <apprater/Apprater.h>
#include <ctime>
#include <ecs/ui/Label.h>
#include <gtest/gtest.h>
#include <screens/LevelState.h>
#include <screens/MainState.h>
#include <string>
#include <vector>

namespace {

/// No race; the player at level `level`.
std::string levelScenario(const std::string& level) {
    return R"({"launchAt": 0, "score": 1000, "level": )" + level + R"(, "myRaceCount": 2})";
}

constexpr double DAY = 86400.0;

class LevelScreenTest : public apptest::ResultsScreenFixture {
protected:
    void SetUp() override {
        ResultsScreenFixture::SetUp();
        apprater::Apprater::setClock([this] { return m_now; });
    }

    void TearDown() override {
        apprater::Apprater::setClock(nullptr);
        ResultsScreenFixture::TearDown();
    }

    /// Closes the level screen that shows with its one button.
    void closeLevel() {
        ASSERT_TRUE(tap(find("btnNext") ? "btnNext" : "btnBack"));
        frames(2);
        ASSERT_NE(Singleton<MainState>::m_instance, nullptr);
    }

    std::string levelText() {
        const auto* label = part<ecs::Label>("text");
        return label ? label->text() : "(no label)";
    }

    double m_now = static_cast<double>(std::time(nullptr));
};

TEST_F(LevelScreenTest, ANormalVisitShowsTheLevelNumberAndOnlyTheBackButton) {
    openLevel(levelScenario("6.2"), false);
    ASSERT_NE(Singleton<LevelState>::m_instance, nullptr);
    EXPECT_EQ(levelText(), "Level 6");
    EXPECT_EQ(find("btnNext"), nullptr);
    EXPECT_NE(find("btnBack"), nullptr);
    EXPECT_FALSE(app().isSoundPlaying("ambient_win"));
    capture("level-normal.png");
    ASSERT_TRUE(tap("btnBack"));
    frames(2);
    EXPECT_EQ(Singleton<LevelState>::m_instance, nullptr);
    EXPECT_NE(Singleton<MainState>::m_instance, nullptr);
}

TEST_F(LevelScreenTest, ALevelUpVisitPlaysTheWinMusicUntilFiveSecondsOfFramesHavePassed) {
    openLevel(levelScenario("4.5"), true);
    EXPECT_EQ(levelText(), "Level 4");
    EXPECT_NE(find("btnNext"), nullptr);
    EXPECT_EQ(find("btnBack"), nullptr);
    EXPECT_TRUE(app().isSoundPlaying("ambient_win"));
    capture("level-up.png");
    // The page's first update took 1/60 s; with frames of 0.3 s the sum reaches 5 s at the seventeenth.
    logicFrames(16, 0.3f);
    EXPECT_TRUE(app().isSoundPlaying("ambient_win"));
    logicFrames(1, 0.3f);
    EXPECT_TRUE(app().isSoundPlaying("ambient_results_view"));
    EXPECT_FALSE(app().isSoundPlaying("ambient_win"));
}

TEST_F(LevelScreenTest, TheFourthLevelUpCloseAsksForARatingAndAskMeLaterWaitsADay) {
    openLevel(levelScenario("4.5"), true);
    for (int close = 1; close <= 3; ++close) {
        closeLevel();
        reopenLevel(true);
    }
    EXPECT_TRUE(m_alerts->shownAlerts().empty());

    m_alerts->press(1); // "Ask me later"
    closeLevel();
    ASSERT_EQ(m_alerts->shownAlerts().size(), 1u);
    const pf::ScriptedAlertBackend::Alert alert = m_alerts->shownAlerts()[0];
    EXPECT_EQ(alert.message, "Please rate me 5 stars?");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Rate now!", "Ask me later", "Never"}));

    // After "Ask me later": not again the same day, but at the first close a day later.
    reopenLevel(true);
    closeLevel();
    EXPECT_EQ(m_alerts->shownAlerts().size(), 1u);
    m_now += DAY;
    reopenLevel(true);
    closeLevel();
    EXPECT_EQ(m_alerts->shownAlerts().size(), 2u);
}

TEST_F(LevelScreenTest, NormalVisitsCountNoTryOfTheRatingPrompt) {
    openLevel(levelScenario("4.5"), false);
    for (int close = 1; close <= 4; ++close) {
        closeLevel();
        reopenLevel(false);
    }
    closeLevel();
    // The first level-up close is the first try.
    reopenLevel(true);
    closeLevel();
    EXPECT_TRUE(m_alerts->shownAlerts().empty());
}

} // namespace
