#pragma once

#include <game/SheetLoader.h>

namespace game {

/// Reads sheets and composite sprites from JSON (".json").
///
/// Sheets come in two dialects, told apart by "meta"."app": the TexturePacker JSON array layout (sprite
/// names are the frames' file base names, pivots the centres, frames may be stored rotated) and a second
/// exporter whose tool field contains "Adobe" (names as given, an optional "pivot", always upright). Its
/// composite files list composites under "compo". An optional "meta"."scale" (or "meta"."size"."scale"),
/// a number or a decimal string, sets the sheet's scale; one that is not a usable number (left-over
/// characters, empty, zero, not finite) logs the WARNING `Invalid scale value "<text>"` and reads as 1.
///
/// Missing or mistyped members raise util::JSON's KeyNotFound and BadType; nothing half-built is returned.
/// Holds no state.
class SheetLoaderJSON : public SheetLoader {
public:
    /// The composites of "compo", each with its items in the reverse of the file's order; null without
    /// "compo". @throws lang::Exception "Unsupported JSON composprite format" when the tool is not the second
    ///         exporter, "Sprite "<name>" not loaded while loading <file>" for an item no sheet holds.
    CompoSpriteSet* loadCompositeSet(const std::string& fileName, const SheetMap& sheets) override;
    /// {"<composite>": {"items": [...], "sheet": "<meta.sheet>"}, ...}, or null without "compo".
    lang::Ptr<util::JSON> loadCompositeInfo(const std::string& fileName) override;

    /// Reads the sheet description in `stream` into `sheet`. When `fileName` is not empty the image
    /// "meta"."image" names is loaded first, from the folder of `fileName`.
    static void readSheet(gr::Context* context, io::InputStream& stream, SpriteSheet& sheet,
                          const std::string& fileName);

    /// The bundle file of the image that readSheet() loads for the sheet description in the bundle file
    /// `fileName`. @throws io::IOException, util::JSON's exceptions for a file that does not read.
    static std::string imageFile(const std::string& fileName);

protected:
    void readDescription(gr::Context* context, io::InputStream& stream, SpriteSheet& sheet,
                         const std::string& fileName) override {
        readSheet(context, stream, sheet, fileName);
    }
};

} // namespace game
