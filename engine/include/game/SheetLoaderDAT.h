#pragma once

#include <game/SheetLoader.h>

namespace game {

/// Reads sheets and composite sprites from the chunked big-endian binary files (".dat").
///
/// A sheet file is the "QZ3D" container; its "SPRT" chunk (version 1) names the image, relative to the
/// sheet file's folder, and lists the sprites: name, x, y, width, height, pivotX, pivotY. Composite sprites
/// come from the "COMP" chunk of a "QZ3D" file (versions 1 and 2) or of an older "KVRL" file. Chunks of
/// other tags or versions are skipped. A file whose sizes or counts exceed its data throws io::IOException
/// "Malformed QZ3D file: <name>" (or "Malformed Composprite file: <name>"); one that ends inside a chunk
/// throws the stream's end-of-file error. Nothing half-built is returned. A sheet file without the "QZ3D"
/// magic gives an empty sheet without an image.
///
/// Holds no state.
class SheetLoaderDAT : public SheetLoader {
public:
    /// @throws io::IOException "Malformed Composite Sprite file: <name>" for another magic, and
    ///         lang::Exception "Sprite "<name>" not loaded while loading <file>" for an item whose sprite
    ///         no sheet holds.
    CompoSpriteSet* loadCompositeSet(const std::string& fileName, const SheetMap& sheets) override;
    /// Binary files carry no composite information: null.
    lang::Ptr<util::JSON> loadCompositeInfo(const std::string& fileName) override;

    /// Reads the sheet description in `stream` into `sheet`. When `fileName` is not empty the image the
    /// file names is loaded first, from the folder of `fileName`.
    static void readSheet(gr::Context* context, io::InputStream& stream, SpriteSheet& sheet,
                          const std::string& fileName);

protected:
    void readDescription(gr::Context* context, io::InputStream& stream, SpriteSheet& sheet,
                         const std::string& fileName) override {
        readSheet(context, stream, sheet, fileName);
    }
};

} // namespace game
