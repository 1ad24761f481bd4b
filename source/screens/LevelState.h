#pragma once

#include "core/GameStateManager.h"

/// The level screen. Its page comes with the screens; until then it shows nothing.
class LevelState : public GameStateManager::State<LevelState> {};
