#pragma once

#include <pf/GameCenterListener.h>
#include <string>

namespace pf {

/// Presents the game centre's leaderboard and achievement sheets modally over the application and tells
/// a pf::GameCenterListener before each is presented and after it is dismissed. Nothing in the program
/// uses it.
///
/// No game-centre service exists on this system: the presented sheet is a record (presentedSheet()) and a
/// test or a headless run dismisses it with the ...DidFinish operations.
///
/// Main thread only.
class GameCenterDelegate {
public:
    /// The leaderboard's time scopes.
    enum TimeScope : int { TIME_SCOPE_TODAY = 0, TIME_SCOPE_WEEK = 1, TIME_SCOPE_ALL_TIME = 2 };

    /// The sheet on screen.
    enum Sheet : int { SHEET_NONE = 0, SHEET_LEADERBOARD = 1, SHEET_ACHIEVEMENTS = 2 };

    /// No category, the all-time scope.
    explicit GameCenterDelegate(GameCenterListener* listener);

    /// Presents the leaderboard with the stored category and time scope.
    void showLeaderboard();
    void showAchievements();
    /// The leaderboard sheet closed on the category and scope the user last chose, which are kept.
    void leaderboardViewControllerDidFinish(const std::string& category, int timeScope);
    void achievementViewControllerDidFinish();

    /// The leaderboard category; empty for the default one.
    const std::string& category() const { return m_category; }
    void setCategory(const std::string& category) { m_category = category; }
    int timeScope() const { return m_timeScope; }
    void setTimeScope(int timeScope) { m_timeScope = timeScope; }

    Sheet presentedSheet() const { return m_presented; }
    /// The category and scope the presented leaderboard opened with.
    const std::string& presentedCategory() const { return m_presentedCategory; }
    int presentedTimeScope() const { return m_presentedTimeScope; }

private:
    void present(Sheet sheet);
    void dismiss();

    GameCenterListener* m_listener;
    std::string m_category;
    int m_timeScope = TIME_SCOPE_ALL_TIME;
    Sheet m_presented = SHEET_NONE;
    std::string m_presentedCategory;
    int m_presentedTimeScope = TIME_SCOPE_ALL_TIME;
};

} // namespace pf
