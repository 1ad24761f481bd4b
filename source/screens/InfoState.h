#pragma once

#include "core/GameStateManager.h"

/// The information screen. Its page comes with the screens; until then it shows nothing.
class InfoState : public GameStateManager::State<InfoState> {};
