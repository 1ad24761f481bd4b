#pragma once

#include "core/GameStateManager.h"

namespace ecs {
class Entity;
}

/// The bar at the bottom of the main screen that asks for an update of the application once the game
/// server no longer serves this version; "btnDownload" opens the store page through the link-redirect
/// service.
///
/// Lives on top of the main screen (entered by "FORCE_UPDATE") and never leaves: there is no way on without
/// the update. While it is live it runs the main screen's chain. Main thread only.
class MainForceUpdateState : public GameStateManager::State<MainForceUpdateState> {
public:
    /// Builds the bar into the live main screen.
    MainForceUpdateState();

    /// Runs the main screen's chain.
    void update(float dt) override;

    /// The attach handler of the bar: binds "btnDownload" and takes the track icon away.
    void onUIAttach(ecs::Entity* entity);
};
