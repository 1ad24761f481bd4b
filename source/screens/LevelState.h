#pragma once

#include "core/GameStateManager.h"

#include <string>

namespace ecs {
class Entity;
}

/// The level screen: "Level N" with the integer part of the player's level, and one button that closes it
/// with "BACK" to the main screen.
///
/// The main screen's level button opens it for a normal visit: the back button, no change of music. The
/// results screen opens it after a race that raised the level's integer part, with the level-up flag of
/// SharedSelectionState set: the win music plays from the page's attach and gives way to the results music
/// once 5 s of updates have passed, the page offers its next button instead, and closing it counts one try of
/// the rate-this-app prompt (apprater::Apprater), which asks "Please rate me 5 stars?" once its rules say so.
/// The prompt's store id is the setting STORE_APP_ID_SETTING.
///
/// Its page is "data/layouts/level_page.json" under the screen root "level_root". Main thread only.
class LevelState : public GameStateManager::State<LevelState> {
public:
    /// The seconds the win music plays before the results music returns.
    static constexpr float WIN_MUSIC_SECONDS = 5.0f;
    /// The setting that holds the application's id in the store, which the rating prompt opens.
    static inline const std::string STORE_APP_ID_SETTING = "storeAppId";

    /// Builds the page; its buttons are bound once it attaches (onUIAttach).
    LevelState();

    /// On a level-up visit, switches to the results music once the summed dt reaches WIN_MUSIC_SECONDS.
    void update(float dt) override;

    /// Binds the page when `entity` is the screen root: the active button, the level text and, on a level-up
    /// visit, the win music. The inactive button leaves the page.
    void onUIAttach(ecs::Entity* entity);

private:
    /// The click handler of the active button.
    void close();
    /// Whether this visit follows a level-up, as the flag stood when the page attached.
    bool m_levelUp = false;
    float m_ambientTimer = 0.0f;
};
