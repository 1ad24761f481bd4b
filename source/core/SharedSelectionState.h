#pragma once

#include "core/GameStateManager.h"

#include <array>
#include <string>

/// The root screen under every screen but the splash: it shows nothing and knows no events, and only keeps
/// what the screens above it choose together.
///
/// ```
/// Singleton<SharedSelectionState>::m_instance->selectedKart = kartId; // before "SHOW_CAR_INFO"
/// ```
class SharedSelectionState : public GameStateManager::State<SharedSelectionState> {
public:
    /// The kart id that the kart information screen shows; set by the main and scan screens.
    std::string selectedKart;
    /// Whether the last race results raised the level; the level screen picks its music by it and the main
    /// screen's level button clears it.
    bool levelUp = false;
    /// The kart ids placed in the three slots of the vote bar.
    std::array<std::string, 3> votedKarts;
    /// Whether the main screen has told the user of the state request's trouble under way; it tells each
    /// trouble once.
    bool stateTroubleSaid = false;
};
