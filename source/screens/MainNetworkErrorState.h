#pragma once

#include "core/GameStateManager.h"

namespace ecs {
class Entity;
}

/// The dialog over the main screen that says the vote could not be sent: a full-screen page of its own,
/// "networkerror_root" under the scene root, whose "close" button returns to the main screen ("BACK"),
/// which then picks its bar again.
///
/// Lives on top of the main screen (entered by "NETWORK_ERROR") and runs its chain while it is live. Main
/// thread only.
class MainNetworkErrorState : public GameStateManager::State<MainNetworkErrorState> {
public:
    /// Builds the dialog under the scene root.
    MainNetworkErrorState();

    /// Runs the main screen's chain.
    void update(float dt) override;

    /// The attach handler of the dialog's root: binds "close".
    void onUIAttach(ecs::Entity* entity);
};
