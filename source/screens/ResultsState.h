#pragma once

#include "Components/Chain.h"
#include "core/GameStateManager.h"
#include "core/RaceResultData.h"

#include <array>
#include <string>
#include <util/JSON.h>

namespace ecs {
class Entity;
}

/// The results screen: the ranking of the previous race, then the score sequence that counts the player's
/// race-event bonuses and points into the race total and the race total into the level bar.
///
/// The main screen's results bar opens it with "SHOW_RESULTS". Its page, "results_screen1" instantiated as
/// "ui_root" under the screen root "result_root", is built by the screen's step chain as soon as the state
/// document names a previous race; the ranking view then shows the first five rows of the ranking (fewer when
/// the ranking is shorter), the track's logo and the next button. The first press of that button starts the
/// score sequence (showScore): the rows of the player's voted karts replace the ranking and count up, and at
/// the end the button, enabled again, leads to the level screen ("SHOW_LEVEL") when the race raised the
/// level's integer part and back to the main screen ("BACK") otherwise.
///
/// However the screen is left, its destructor records the previous race as the last result shown and writes
/// the save file, so that the main screen no longer offers it.
///
/// The ranking view sends the analytics event "race_ended" {"race_number", "race_count", "score"} and, after
/// a level-up, "level_up" {"level"}. A kart or race-event type that the application's tables lack is left out
/// with a WARNING; at most three voted karts take part in the score sequence.
///
/// Main thread only.
class ResultsState : public GameStateManager::State<ResultsState> {
public:
    /// The steps of the screen's chain tick at this rate, the bonus counter excepted.
    static constexpr float STEP_RATE = 45.0f;
    /// The bonus counter moves this many points per second.
    static constexpr float BONUS_RATE = 10.0f;
    /// The seconds the win music plays before the results music returns.
    static constexpr float WIN_MUSIC_SECONDS = 5.0f;

    /// Builds the screen root with its resource scope and loads the six layouts; the page follows from the
    /// chain. Starts the results music.
    ResultsState();
    /// Records the previous race as shown and saves, then the state base takes the page out of the scene.
    ~ResultsState() override;

    /// Switches back to the results music 5 s after the win music started, then advances the chain.
    void update(float dt) override;

    /// Builds the ranking view on the page `entity` ("ui_root"), once it is attached.
    void onUIAttach(ecs::Entity* entity);

    /// Turns the ranking view into the score view and appends the score sequence to the chain; disables the
    /// next button until the sequence ends.
    void showScore();

    /// Starts the points-counter loop unless it is playing already.
    void playCoinSound();

    /// The rows of the voted karts in the score view, in ranking order; null where there is none.
    const std::array<ecs::Entity*, 3>& playerRows() const { return m_playerRows; }

private:
    /// The counter sound of the score sequence.
    static constexpr const char* COUNTER_LOOP = "qyv_ui_points_counter_loop";

    /// The overrides of a row of `row`'s kart: "rank", "thumbnail", "nameSprite" (the big name when `big`)
    /// and "score"; logs the row as added. False, after a WARNING, for a kart the kart table lacks.
    static bool rowOverrides(const RaceResultData& row, bool big, util::JSON& overrides);
    /// Takes every child of `entity` out of it.
    static void detachChildren(ecs::Entity* entity);

    float m_ambientTimer = 0.0f;
    bool m_ambientSwitch = false;
    dmma::Chain m_chain;
    std::array<ecs::Entity*, 3> m_playerRows{};
};
