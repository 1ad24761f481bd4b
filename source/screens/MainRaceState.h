#pragma once

#include "core/GameStateManager.h"

/// The race bar of the main screen. Its page comes with the screens; until then it shows nothing.
class MainRaceState : public GameStateManager::State<MainRaceState> {};
