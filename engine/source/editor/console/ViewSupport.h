#pragma once

#include <lang/Ptr.h>
#include <string>

namespace ecs {
class Entity;
class Label;
} // namespace ecs

namespace console::detail {

/// Gives `entity` the identity transform moved to (x, y).
void placeAt(ecs::Entity* entity, float x, float y);

/// Half the width of the host's render context, the width of the console's windows; 0 without a context.
float windowWidth();

/// A new label in the console's font, its text hanging from its origin.
lang::Ptr<ecs::Label> createConsoleLabel();

/// The click on a console button on `button`: it shows "PLAYBACK_MOUSEOVER_STOP", and the console's entity
/// (its parent) is asked for the state `state`.
void pressStateButton(ecs::Entity* button, const std::string& state);

} // namespace console::detail
