#pragma once

#include <editor/gui/Glyph.h>

namespace game {
class Sprite;
}

namespace gui {

/// The nine measured slices of a frame. Each edge is cut at its pivot on the side that faces outwards: the
/// right slices through the pivot column, the left ones from it, the bottom slices through the pivot row, the
/// top ones from it; the middle ones are kept whole along the axis they stretch on.
///
/// Lives only while one panel is built (console::createPanel).
class Bevel {
public:
    /// The nine sprites (none null), in the order of the members below.
    Bevel(game::Sprite* rightBottomSprite, game::Sprite* rightMiddleSprite, game::Sprite* rightTopSprite,
          game::Sprite* middleBottomSprite, game::Sprite* middleMiddleSprite, game::Sprite* middleTopSprite,
          game::Sprite* leftBottomSprite, game::Sprite* leftMiddleSprite, game::Sprite* leftTopSprite);

    Glyph rightBottom;
    Glyph rightMiddle;
    Glyph rightTop;
    Glyph middleBottom;
    Glyph middleMiddle;
    Glyph middleTop;
    Glyph leftBottom;
    Glyph leftMiddle;
    Glyph leftTop;
};

} // namespace gui
