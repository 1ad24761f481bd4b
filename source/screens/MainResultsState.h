#pragma once

#include "core/GameStateManager.h"

/// The results bar of the main screen. Its page comes with the screens; until then it shows nothing.
class MainResultsState : public GameStateManager::State<MainResultsState> {};
