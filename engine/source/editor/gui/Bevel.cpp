/*
 * Measures the nine sprites of a window frame as glyphs. The right column counts up to the pivot
 * column and the left column from it; the bottom row counts up to the pivot row and the top row
 * from it down. Middle slices count whole along the axis they stretch on.
 */
#include <editor/gui/Bevel.h>

namespace gui {

Bevel::Bevel(game::Sprite* rightBottomSprite, game::Sprite* rightMiddleSprite, game::Sprite* rightTopSprite,
             game::Sprite* middleBottomSprite, game::Sprite* middleMiddleSprite,
             game::Sprite* middleTopSprite, game::Sprite* leftBottomSprite, game::Sprite* leftMiddleSprite,
             game::Sprite* leftTopSprite)
    : rightBottom(rightBottomSprite, UP_TO_PIVOT_COLUMN, UP_TO_PIVOT_ROW),
      rightMiddle(rightMiddleSprite, UP_TO_PIVOT_COLUMN, WHOLE),
      rightTop(rightTopSprite, UP_TO_PIVOT_COLUMN, FROM_PIVOT_DOWN),
      middleBottom(middleBottomSprite, WHOLE, UP_TO_PIVOT_ROW),
      middleMiddle(middleMiddleSprite, WHOLE, WHOLE), middleTop(middleTopSprite, WHOLE, FROM_PIVOT_DOWN),
      leftBottom(leftBottomSprite, FROM_PIVOT_RIGHT, UP_TO_PIVOT_ROW),
      leftMiddle(leftMiddleSprite, FROM_PIVOT_RIGHT, WHOLE),
      leftTop(leftTopSprite, FROM_PIVOT_RIGHT, FROM_PIVOT_DOWN) {}

} // namespace gui
