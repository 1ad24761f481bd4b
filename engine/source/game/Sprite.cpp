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
    gr::Image* const image = sheet ? sheet->getImage() : nullptr;
    gr::Texture* const texture = image ? image->getTexture() : nullptr;
    if (!texture) {
        return;
    }
    const float texWidth = static_cast<float>(texture->width());
    const float texHeight = static_cast<float>(texture->height());
    const bool rotated = rotation == ROTATION_90_CW;
    const float left = m_x / texWidth;
    const float top = m_y / texHeight;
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

lang::Identifier Sprite::assetType() {
    static const lang::Identifier type("game::Sprite");
    return type;
}

} // namespace game
