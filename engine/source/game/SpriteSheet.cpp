/*
 * Owns an image and the sprites cut from it, stored by name. Load the image before creating
 * sprites, since they take it on construction. Sprites point back to the sheet, and that link is
 * cleared when the sheet goes or a sprite is replaced.
 */
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/GraphicsException.h>
#include <io/BundleInputStream.h>
#include <lang/Format.h>

namespace game {

SpriteSheet::~SpriteSheet() {
    for (const auto& entry : m_sprites) {
        entry.second->m_sheet = nullptr;
    }
}

namespace {

void requireContext(gr::Context* context, const std::string& image) {
    if (!context) {
        throw gr::GraphicsException(lang::Format("No render context to load the image {0}", image));
    }
}

} // namespace

void SpriteSheet::loadImage(gr::Context* context, io::InputStream& stream) {
    requireContext(context, stream.toString());
    lang::Ptr<gr::Image> image = context->createImage(stream, stream.toString());
    // Set only after createImage has returned, so an exception leaves the previous image in place.
    m_image = image;
}

void SpriteSheet::loadImage(gr::Context* context, const std::string& fileName) {
    requireContext(context, fileName);
    io::BundleInputStream stream(fileName);
    loadImage(context, stream);
}

Sprite* SpriteSheet::createSprite(const std::string& name, int x, int y, int width, int height, int pivotX,
                                  int pivotY, Sprite::SourceRotation rotation) {
    lang::Ptr<Sprite>& entry = m_sprites[name];
    if (entry) {
        // The old sprite of this name may still be referenced elsewhere; once out of the map, the
        // destructor could no longer clear its link.
        entry->m_sheet = nullptr;
    }
    entry = new Sprite(this, name, x, y, width, height, pivotX, pivotY, rotation);
    return entry.get();
}

Sprite* SpriteSheet::getSprite(const std::string& name) const {
    const auto found = m_sprites.find(name);
    return found == m_sprites.end() ? nullptr : found->second.get();
}

} // namespace game
