/*
 * Opens sheet descriptions and passes them to readDescription, which fills the sprite sheet. It
 * also looks up sprites by name across loaded sheets, for the composite loaders.
 */
#include "game/FindSprite.h"

#include <game/SheetLoader.h>
#include <io/BundleInputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>

namespace game {

lang::Ptr<SpriteSheet> SheetLoader::loadSheet(gr::Context* context, const std::string& fileName) {
    lang::Ptr<SpriteSheet> sheet = new SpriteSheet;
    io::BundleInputStream stream(fileName);
    readDescription(context, stream, *sheet, fileName);
    return sheet;
}

lang::Ptr<SpriteSheet> SheetLoader::loadSheet(gr::Context* context, io::InputStream& sheetStream,
                                              io::InputStream& imageStream) {
    lang::Ptr<SpriteSheet> sheet = new SpriteSheet;
    // The image must be there before the description is read, since each sprite takes the sheet's
    // image when it is constructed. The empty file name keeps the readers from loading another.
    sheet->loadImage(context, imageStream);
    readDescription(context, sheetStream, *sheet, std::string());
    return sheet;
}

void SheetLoader::loadSheetClips(const std::string& fileName, SpriteSheet& sheet) {
    io::BundleInputStream stream(fileName);
    // The null context is enough because an empty file name means no image gets loaded.
    readDescription(nullptr, stream, sheet, std::string());
}

namespace detail {

Sprite* findSprite(const SheetLoader::SheetMap& sheets, const std::string& name, const std::string& file) {
    for (const auto& entry : sheets) {
        if (entry.second) {
            // Null sheets are passed over, and the first match in map order wins when several
            // sheets share a sprite name.
            if (Sprite* sprite = entry.second->getSprite(name)) {
                return sprite;
            }
        }
    }
    throw lang::Exception(lang::Format("Sprite \"{0}\" not loaded while loading {1}", name, file));
}

} // namespace detail

} // namespace game
