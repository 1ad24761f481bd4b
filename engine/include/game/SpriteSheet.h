#pragma once

#include <game/Sprite.h>
#include <gr/Image.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <map>
#include <string>

namespace gr {
class Context;
}

namespace io {
class InputStream;
}

namespace game {

/// One image and the sprites cut from it, by name, with the scale at which its sprites are drawn.
///
/// ```
/// lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image);
/// game::Sprite* button = sheet->createSprite("button", 0, 0, 64, 32, 32, 16, game::Sprite::ROTATION_NONE);
/// ```
///
/// Main thread only.
class SpriteSheet : public lang::Object {
public:
    using Sprites = std::map<std::string, lang::Ptr<Sprite>>;

    /// No image, no sprites, scale 1.
    SpriteSheet() = default;
    /// Holds `image` (null allowed).
    explicit SpriteSheet(gr::Image* image) : m_image(image) {}
    ~SpriteSheet() override;

    /// Replaces the image by one the render context makes from `stream`, named by the stream's text. Sprites
    /// made earlier keep their texture coordinates, so load the image first.
    /// @throws gr::GraphicsException "No render context to load the image <name>" when `context` is null,
    ///         and whatever the context or the stream throws; the image is then unchanged.
    void loadImage(gr::Context* context, io::InputStream& stream);
    /// loadImage of the bundle file `fileName`.
    /// @throws gr::GraphicsException "No render context to load the image <fileName>" when `context` is
    ///         null (before the file is opened); io::IOException when the file cannot be opened or read.
    void loadImage(gr::Context* context, const std::string& fileName);

    /// Makes a sprite of this sheet and keeps it under `name`, replacing (and releasing) a sprite of that
    /// name. The sheet holds the sprite; the caller borrows it.
    Sprite* createSprite(const std::string& name, int x, int y, int width, int height, int pivotX, int pivotY,
                         Sprite::SourceRotation rotation);
    /// The sprite under `name`, or null.
    Sprite* getSprite(const std::string& name) const;
    /// Every sprite, by name in byte order.
    const Sprites& getSprites() const { return m_sprites; }

    gr::Image* getImage() const { return m_image.get(); }
    float getScale() const { return m_scale; }
    void setScale(float scale) { m_scale = scale; }

private:
    lang::Ptr<gr::Image> m_image;
    Sprites m_sprites;
    float m_scale = 1.0f;
};

} // namespace game
