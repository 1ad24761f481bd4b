#pragma once

#include <cstdint>
#include <lang/Identifier.h>
#include <lang/Object.h>
#include <math/float2.h>
#include <string>

namespace game {

class SpriteSheet;

/// A named rectangle of one sprite sheet's image, with a pivot point.
///
/// Sprites are made by their sheet (SpriteSheet::createSprite), which holds them; a sprite does not hold its
/// sheet back, so it must not be drawn after the sheet is gone.
///
/// Main thread only.
class Sprite : public lang::Object {
public:
    /// How the sprite's pixels are stored in the sheet image.
    enum SourceRotation : int {
        ROTATION_NONE = 0,  ///< upright
        ROTATION_90_CW = 1, ///< turned a quarter turn clockwise: height pixels wide, width pixels tall
    };

    /// Stores the fields, each integer truncated to 16 bits, and computes the texture coordinates from the
    /// sheet's image texture; they stay 0 when the sheet has no image or the image no texture.
    Sprite(SpriteSheet* sheet, const std::string& name, int x, int y, int width, int height, int pivotX,
           int pivotY, SourceRotation rotation);

    /// The sheet that holds the sprite; not counted.
    SpriteSheet* getSheet() const { return m_sheet; }
    const std::string& getName() const { return m_name; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    /// The pivot, in pixels from the sprite's top-left corner.
    int getPivotX() const { return m_pivotX; }
    int getPivotY() const { return m_pivotY; }

    /// The texture coordinates of the drawn sprite's corners: top-left, top-right, bottom-left, bottom-right.
    const math::float2* textureCoordinates() const { return m_uv; }

    /// The asset type under which sprites are handed out: the identifier of "game::Sprite".
    static lang::Identifier assetType();

private:
    SpriteSheet* m_sheet;
    std::string m_name;
    std::int16_t m_x;
    std::int16_t m_y;
    std::int16_t m_width;
    std::int16_t m_height;
    std::int16_t m_pivotX;
    std::int16_t m_pivotY;
    math::float2 m_uv[4];
};

} // namespace game
