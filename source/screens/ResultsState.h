#pragma once

#include "core/GameStateManager.h"

/// The race results screen. Its page comes with the screens; until then it shows nothing.
class ResultsState : public GameStateManager::State<ResultsState> {};
