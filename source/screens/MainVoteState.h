#pragma once

#include "core/GameStateManager.h"

/// The vote bar of the main screen. Its page comes with the screens; until then it shows nothing.
class MainVoteState : public GameStateManager::State<MainVoteState> {};
