#include <editor/gui/Glyph.h>

#include <algorithm>

namespace gui {
namespace {

/// The inner size and offset along one axis of a sprite `full` pixels long with its pivot at `pivot`.
void measureAxis(int full, int pivot, bool fromPivot, bool upToPivot, float& size, float& offset) {
    int inner = full;
    offset = 0.0f;
    if (fromPivot) {
        inner = full - pivot;
        offset = static_cast<float>(-pivot);
    } else if (upToPivot) {
        inner = pivot + 1;
    }
    size = static_cast<float>(std::max(inner, 1));
}

} // namespace

Glyph::Glyph(game::Sprite* glyphSprite, Alignment horizontal, Alignment vertical) : sprite(glyphSprite) {
    const float width = static_cast<float>(glyphSprite->getWidth());
    const float height = static_cast<float>(glyphSprite->getHeight());
    measureAxis(glyphSprite->getWidth(), glyphSprite->getPivotX(), horizontal == FROM_PIVOT_RIGHT,
                horizontal == UP_TO_PIVOT_COLUMN, sizeX, offsetX);
    measureAxis(glyphSprite->getHeight(), glyphSprite->getPivotY(), vertical == FROM_PIVOT_DOWN,
                vertical == UP_TO_PIVOT_ROW, sizeY, offsetY);
    scaleX = width / sizeX;
    scaleY = height / sizeY;
}

} // namespace gui
