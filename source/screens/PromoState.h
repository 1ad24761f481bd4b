#pragma once

#include "core/GameStateManager.h"

/// The promotion screen. Its page comes with the screens; until then it shows nothing.
class PromoState : public GameStateManager::State<PromoState> {};
