#pragma once

#include "core/GameStateManager.h"

/// The bar of the main screen shown when the game server cannot be reached. Its page comes with the screens;
/// until then it shows nothing.
class MainNetworkErrorState : public GameStateManager::State<MainNetworkErrorState> {};
