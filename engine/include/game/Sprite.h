#pragma once

#include <cstdint>
#include <game/Anchor.h>
#include <lang/Identifier.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <math/float2.h>
#include <string>

namespace gr {
class Context;
class Image;
} // namespace gr

namespace game {

class SpriteSheet;

/// A named rectangle of one sprite sheet's image, with a pivot point.
///
/// Sprites are made by their sheet (SpriteSheet::createSprite), which holds them. A sprite holds the image it
/// was cut from, so a sprite kept after its sheet is gone (or after the sheet replaced it) still draws;
/// getSheet() then returns null.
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

    ~Sprite() override;

    /// The sheet that holds the sprite (not counted), or null once the sheet is gone or has replaced the
    /// sprite with another of the same name.
    SpriteSheet* getSheet() const { return m_sheet; }
    const std::string& getName() const { return m_name; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    /// The pivot, in pixels from the sprite's top-left corner.
    int getPivotX() const { return m_pivotX; }
    int getPivotY() const { return m_pivotY; }

    /// The texture coordinates of the drawn sprite's corners: top-left, top-right, bottom-left, bottom-right.
    const math::float2* textureCoordinates() const { return m_uv; }

    /// Draws the sprite at (x, y) with its size multiplied by the scales, the point `anchor` names on the
    /// position: TOP/LEFT leave it, VCENTER/HCENTER move by half the size (an odd size gives the smaller
    /// half), BOTTOM/RIGHT by the size, PIVOT and BASELINE by the pivot, all times the scale. Draws nothing
    /// without an image.
    void drawScaled(gr::Context* context, float x, float y, float scaleX, float scaleY,
                    const Anchor& anchor) const;

    /// The image the sprite is cut from: its sheet's image when it was made (null when there was none).
    gr::Image* getImage() const;

    /// The asset type under which sprites are handed out: the identifier of "game::Sprite".
    static lang::Identifier assetType();

private:
    friend class SpriteSheet;

    SpriteSheet* m_sheet;
    lang::Ptr<gr::Image> m_image;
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
