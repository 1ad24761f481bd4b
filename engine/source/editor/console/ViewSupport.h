#pragma once

#include <lang/Ptr.h>
#include <string>

namespace ecs {
class Entity;
class Label;
} // namespace ecs
namespace game {
class IFont;
}

namespace console::detail {

/// Gives `entity` the identity transform moved to (x, y).
void placeAt(ecs::Entity* entity, float x, float y);

/// Half the width of the host's render context, the width of the console's windows; 0 without a context.
float windowWidth();

/// A new label in the console's font, its text hanging from its origin.
lang::Ptr<ecs::Label> createConsoleLabel();

/// The longest beginning of `text`, in whole code points, that `font` draws at most `width` pixels wide:
/// a console row shows no more than its window holds.
std::string fitWidth(game::IFont& font, const std::string& text, float width);

/// The click on a console button on `button`: it shows "PLAYBACK_MOUSEOVER_STOP", and the console's entity
/// (its parent) is asked for the state `state`.
void pressStateButton(ecs::Entity* button, const std::string& state);

} // namespace console::detail
