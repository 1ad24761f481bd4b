#pragma once

#include "core/GameStateManager.h"

/// The kart information screen. Its page comes with the screens; until then it shows nothing.
class CarInfoState : public GameStateManager::State<CarInfoState> {};
