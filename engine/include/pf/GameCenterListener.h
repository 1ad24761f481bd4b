#pragma once

namespace pf {

/// Hears the game-centre sheets of a pf::GameCenterDelegate, on the main thread.
class GameCenterListener {
public:
    virtual ~GameCenterListener() = default;
    /// A leaderboard or achievement sheet is about to be presented.
    virtual void onGameCenterViewWillAppear() = 0;
    /// The sheet was dismissed.
    virtual void onGameCenterViewDismissed() = 0;
};

} // namespace pf
