#pragma once

#include <editor/gui/Alignment.h>
#include <game/Sprite.h>
#include <lang/Ptr.h>

namespace gui {

/// One measured slice of a nine-slice frame: the part of its sprite that lies inside the frame's rectangle
/// (its inner size), where the slice's entity sits relative to the point it is laid out at (its offset), and
/// how much larger the whole sprite is than that part (its scale).
///
/// The inner size is at least one pixel along each axis, so that a sprite whose pivot lies on or beyond its
/// far edge still gives a finite scale.
///
/// ```
/// gui::Glyph left(sprite, gui::FROM_PIVOT_RIGHT, gui::WHOLE); // 12 wide, pivot x 4: sizeX 8, offsetX -4
/// ```
class Glyph {
public:
    /// Measures `sprite` (not null) cut by `horizontal` and `vertical`, and holds a reference to it.
    Glyph(game::Sprite* sprite, Alignment horizontal, Alignment vertical);

    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float sizeX = 0.0f;  ///< inner width
    float sizeY = 0.0f;  ///< inner height
    float scaleX = 1.0f; ///< the sprite's width divided by sizeX
    float scaleY = 1.0f; ///< the sprite's height divided by sizeY
    lang::Ptr<game::Sprite> sprite;
};

} // namespace gui
