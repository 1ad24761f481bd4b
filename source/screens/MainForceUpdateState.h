#pragma once

#include "core/GameStateManager.h"

/// The bar of the main screen that asks for an update of the application. Its page comes with the screens;
/// until then it shows nothing.
class MainForceUpdateState : public GameStateManager::State<MainForceUpdateState> {};
