#pragma once

#include "core/GameStateManager.h"

namespace ecs {
class Entity;
}

/// The bar at the bottom of the main screen that announces the results of the last race: the track's logo
/// and a button to the results screen.
///
/// Lives on top of the main screen (entered by "RESULTS_AVAILABLE"), inside its page: its root is a bar
/// frame under the main screen's "rbalign". While it is live it runs the main screen's chain, so that the
/// HUD slide and the kart steps go on. "btnResults" empties the voted kart slots and leaves for the results
/// screen. Main thread only.
class MainResultsState : public GameStateManager::State<MainResultsState> {
public:
    /// Builds the bar into the live main screen.
    MainResultsState();

    /// Runs the main screen's chain.
    void update(float dt) override;

    /// The attach handler of the bar: binds "btnResults" and shows the last race's track logo.
    void onUIAttach(ecs::Entity* entity);
};
