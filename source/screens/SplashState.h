#pragma once

#include "core/GameStateManager.h"

/// The splash screen shown at start. Its page comes with the screens; until then it shows nothing.
class SplashState : public GameStateManager::State<SplashState> {};
