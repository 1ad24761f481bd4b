/*
 * Tracks which sheet is presented and tells the listener when one appears or goes. A finish call
 * counts only if its own sheet is up, and the leaderboard's also saves the category and time scope
 * for the next showing.
 */
#include <pf/GameCenterDelegate.h>

namespace pf {

GameCenterDelegate::GameCenterDelegate(GameCenterListener* listener) : m_listener(listener) {}

void GameCenterDelegate::showLeaderboard() {
    m_presentedCategory = m_category;
    m_presentedTimeScope = m_timeScope;
    present(SHEET_LEADERBOARD);
}

void GameCenterDelegate::showAchievements() {
    present(SHEET_ACHIEVEMENTS);
}

void GameCenterDelegate::leaderboardViewControllerDidFinish(const std::string& category, int timeScope) {
    if (m_presented != SHEET_LEADERBOARD) {
        return;
    }
    m_category = category;
    m_timeScope = timeScope;
    dismiss();
}

void GameCenterDelegate::achievementViewControllerDidFinish() {
    if (m_presented == SHEET_ACHIEVEMENTS) {
        dismiss();
    }
}

void GameCenterDelegate::present(Sheet sheet) {
    if (m_listener) {
        m_listener->onGameCenterViewWillAppear();
    }
    m_presented = sheet;
}

void GameCenterDelegate::dismiss() {
    // Cleared before the callback, so a sheet that the listener opens from there stays recorded.
    m_presented = SHEET_NONE;
    if (m_listener) {
        m_listener->onGameCenterViewDismissed();
    }
}

} // namespace pf
