/*
 * Reads sprite sheets and composite sprites from a chunked binary format. A magic comes first,
 * then a total, then tagged chunks; those with a known tag and version are parsed and the rest
 * skipped. Composites refer to sprites by name, so the sheets holding them must be loaded
 * beforehand. The fields have no markers of their own, so each must be read in file order even
 * when its value is not used.
 */
#include "game/FindSprite.h"

#include <game/ChunkReader.h>
#include <game/CompoSpriteSet.h>
#include <game/SheetLoaderDAT.h>
#include <io/BundleInputStream.h>
#include <io/PathName.h>

namespace game {
namespace {

constexpr int QZ3D = detail::chunkTag("QZ3D");
constexpr int KVRL = detail::chunkTag("KVRL");
constexpr int SPRT = detail::chunkTag("SPRT");
constexpr int COMP = detail::chunkTag("COMP");

/// Smallest records, for checking counts against the data left: a string is at least its 2-byte count.
constexpr int SPRITE_RECORD_BYTES = 2 + 6 * 2;
// An empty name and the item count, 4 bytes in all.
constexpr int COMPOSITE_RECORD_BYTES = 2 + 2;
constexpr int ITEM_RECORD_BYTES = 2 + 2 * 2;
constexpr int EXTRA_RECORD_BYTES = 2 + 2 * 2;
// Two string counts, two shorts, three 4-byte floats and two one-byte booleans: 22 bytes.
constexpr int OLD_ITEM_RECORD_BYTES = 2 + 2 + 2 * 2 + 3 * 4 + 2;

constexpr float DEGREES_TO_RADIANS = 0.017453292f;

void readCompositesQZ3D(detail::ChunkReader& in, int version, CompoSpriteSet& set,
                        const SheetLoader::SheetMap& sheets) {
    const int count = in.readCount(COMPOSITE_RECORD_BYTES);
    for (int i = 0; i < count; ++i) {
        const std::string name = in.readString();
        lang::Ptr<CompoSprite> compo = new CompoSprite;
        const int items = in.readCount(ITEM_RECORD_BYTES);
        for (int j = 0; j < items; ++j) {
            const std::string spriteName = in.readString();
            const float x = in.readShort();
            const float y = in.readShort();
            // A sprite found in no sheet makes findSprite throw, which ends the whole load and not
            // just this composite.
            compo->addSprite(spriteName, x, y, detail::findSprite(sheets, spriteName, in.name()));
        }
        // Version 2 has a second list after the items. Its values are dropped, but they must be
        // read so that the next composite starts at its name.
        if (version == 2) {
            const int extras = in.readCount(EXTRA_RECORD_BYTES);
            for (int j = 0; j < extras; ++j) {
                in.readString();
                in.readShort();
                in.readShort();
            }
        }
        set.add(name, compo.get());
    }
}

void readCompositesKVRL(detail::ChunkReader& in, CompoSpriteSet& set, const SheetLoader::SheetMap& sheets) {
    const int count = in.readCount(COMPOSITE_RECORD_BYTES);
    for (int i = 0; i < count; ++i) {
        const std::string name = in.readString();
        lang::Ptr<CompoSprite> compo = new CompoSprite;
        const int items = in.readCount(OLD_ITEM_RECORD_BYTES);
        for (int j = 0; j < items; ++j) {
            // The sprite name comes first and selects the image; the item's own name follows.
            // Swapping the two reads would look up the wrong text in the sheets.
            const std::string spriteName = in.readString();
            const std::string itemName = in.readString();
            const float x = in.readShort();
            const float y = in.readShort();
            const float scaleX = in.readFloat();
            const float scaleY = in.readFloat();
            const float rotation = in.readFloat();
            const bool flipX = in.readBoolean();
            const bool flipY = in.readBoolean();
            // The flip flags become factors, so flipX alone gives {-1, 1}. Angles are stored in
            // degrees and handed on in radians: 90 becomes about 1.5708.
            compo->addSprite(spriteName, itemName, detail::findSprite(sheets, spriteName, in.name()), {x, y},
                             {scaleX, scaleY}, {flipX ? -1.0f : 1.0f, flipY ? -1.0f : 1.0f},
                             rotation * DEGREES_TO_RADIANS);
        }
        set.add(name, compo.get());
    }
}

} // namespace

void SheetLoaderDAT::readSheet(gr::Context* context, io::InputStream& stream, SpriteSheet& sheet,
                               const std::string& fileName) {
    detail::ChunkReader in(stream, "Malformed QZ3D file: {0}");
    // A stream with another magic leaves the sheet unchanged and raises no error here.
    if (in.readMagic() != QZ3D) {
        return;
    }
    in.readTotal();
    while (in.nextChunk()) {
        // The version is read only when the tag matches. A SPRT chunk of another version therefore
        // reaches skipChunk with those two bytes already consumed.
        if (in.tag() == SPRT && in.readShort() == 1) {
            // Read even when no image is to be loaded, because the sprite count lies behind it.
            const std::string image = in.readString();
            // An empty file name means the sheet already has its image. Otherwise the image is
            // loaded before the sprites are created, as they compute their texture coordinates
            // from it.
            if (!fileName.empty()) {
                sheet.loadImage(context, io::PathName(io::PathName(fileName).parent().path(), image).path());
            }
            const int count = in.readCount(SPRITE_RECORD_BYTES);
            for (int i = 0; i < count; ++i) {
                const std::string name = in.readString();
                const int x = in.readShort();
                const int y = in.readShort();
                const int width = in.readShort();
                const int height = in.readShort();
                const int pivotX = in.readShort();
                const int pivotY = in.readShort();
                sheet.createSprite(name, x, y, width, height, pivotX, pivotY, Sprite::ROTATION_NONE);
            }
        } else {
            in.skipChunk();
        }
    }
}

CompoSpriteSet* SheetLoaderDAT::loadCompositeSet(const std::string& fileName, const SheetMap& sheets) {
    io::BundleInputStream file(fileName);
    detail::ChunkReader in(file, "Malformed Composite Sprite file: {0}");
    // A file too short for a magic gets 0, which matches neither format and ends in the malformed
    // report without a read beyond the data.
    const int magic = in.remaining() >= 4 ? in.readMagic() : 0;
    if (magic != QZ3D && magic != KVRL) {
        in.malformed();
    }
    // From here on the format is known, so later errors use its own wording.
    in.setMalformedPattern(magic == QZ3D ? "Malformed QZ3D file: {0}" : "Malformed Composprite file: {0}");
    // Unowned until returned: the caller takes it into its own counted reference.
    CompoSpriteSet* const set = new CompoSpriteSet;
    try {
        in.readTotal();
        while (in.nextChunk()) {
            if (in.tag() == COMP) {
                // QZ3D accepts versions 1 and 2, KVRL 1 and up, all with one layout. Other
                // versions fall through to skipChunk, so a file holding only those gives an empty
                // set, not null.
                const int version = in.readShort();
                if (magic == QZ3D && (version == 1 || version == 2)) {
                    readCompositesQZ3D(in, version, *set, sheets);
                    continue;
                }
                if (magic == KVRL && version >= 1) {
                    readCompositesKVRL(in, *set, sheets);
                    continue;
                }
            }
            in.skipChunk();
        }
    } catch (...) {
        // Reading errors and missing sprites arrive here as exceptions; the partly filled set has
        // no other owner yet and is freed before they go on.
        delete set;
        throw;
    }
    return set;
}

// Gives null without opening the file, so callers must be ready for a result without information.
lang::Ptr<util::JSON> SheetLoaderDAT::loadCompositeInfo(const std::string&) {
    return nullptr;
}

} // namespace game
