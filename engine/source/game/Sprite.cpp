/*
 * Holds one named rectangle of a sheet's image and draws it scaled and aligned to an anchor.
 * Texture coordinates are worked out once, on construction, from the image the sheet has at that
 * moment. Drawing then only moves the position and passes the stored coordinates on.
 */
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <gr/Texture.h>

namespace game {

Sprite::Sprite(SpriteSheet* sheet, const std::string& name, int x, int y, int width, int height, int pivotX,
               int pivotY, SourceRotation rotation)
    : m_sheet(sheet), m_name(name), m_x(static_cast<std::int16_t>(x)), m_y(static_cast<std::int16_t>(y)),
      m_width(static_cast<std::int16_t>(width)), m_height(static_cast<std::int16_t>(height)),
      m_pivotX(static_cast<std::int16_t>(pivotX)), m_pivotY(static_cast<std::int16_t>(pivotY)) {
    // The sprite keeps its own reference to the image, so an image the sheet loads later does not
    // reach sprites that already exist.
    m_image = sheet ? sheet->getImage() : nullptr;
    gr::Texture* const texture = m_image ? m_image->getTexture() : nullptr;
    if (!texture) {
        return;
    }
    const float texWidth = static_cast<float>(texture->width());
    const float texHeight = static_cast<float>(texture->height());
    const bool rotated = rotation == ROTATION_90_CW;
    const float left = m_x / texWidth;
    const float top = m_y / texHeight;
    // A rotated sprite lies on its side in the texture, so height counts across and width down.
    // With 20 by 10 at 0, 0 in a 100 by 100 texture, right is 0.1 and bottom 0.2.
    const float right = (m_x + (rotated ? m_height : m_width)) / texWidth;
    const float bottom = (m_y + (rotated ? m_width : m_height)) / texHeight;
    if (rotated) {
        m_uv[0] = {right, top};
        m_uv[1] = {right, bottom};
        m_uv[2] = {left, top};
        m_uv[3] = {left, bottom};
    } else {
        m_uv[0] = {left, top};
        m_uv[1] = {right, top};
        m_uv[2] = {left, bottom};
        m_uv[3] = {right, bottom};
    }
}

Sprite::~Sprite() = default;

gr::Image* Sprite::getImage() const {
    return m_image.get();
}

void Sprite::drawScaled(gr::Context* context, float x, float y, float scaleX, float scaleY,
                        const Anchor& anchor) const {
    // Moves the position from the anchor to the top left corner. Halves are cut to whole pixels
    // before scaling: height 15 at scale 2 moves y up by 14, not 15. Other values leave the
    // position as it is.
    switch (anchor.vertical) {
    case Anchor::PIVOT:
    case Anchor::BASELINE:
        y -= m_pivotY * scaleY;
        break;
    case Anchor::BOTTOM:
        y -= m_height * scaleY;
        break;
    case Anchor::VCENTER:
        y -= (m_height >> 1) * scaleY;
        break;
    default:
        break;
    }
    switch (anchor.horizontal) {
    case Anchor::PIVOT:
        x -= m_pivotX * scaleX;
        break;
    case Anchor::RIGHT:
        x -= m_width * scaleX;
        break;
    case Anchor::HCENTER:
        x -= (m_width >> 1) * scaleX;
        break;
    default:
        break;
    }
    if (m_image) {
        m_image->draw(context, x, y, m_width * scaleX, m_height * scaleY, m_uv);
    }
}

lang::Identifier Sprite::assetType() {
    static const lang::Identifier type("game::Sprite");
    return type;
}

} // namespace game
