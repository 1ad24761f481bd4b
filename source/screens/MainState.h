#pragma once

#include "core/GameStateManager.h"

/// The main screen: the karts, the score, the level and the bars of the coming race. Its page comes with the
/// screens; until then it shows nothing.
class MainState : public GameStateManager::State<MainState> {};
