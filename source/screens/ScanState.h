#pragma once

#include "core/GameStateManager.h"

/// The screen that scans a toy kart's code with the camera. Its page comes with the screens; until then it
/// shows nothing.
class ScanState : public GameStateManager::State<ScanState> {};
