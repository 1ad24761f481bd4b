#pragma once

#include <game/SpriteSheet.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <map>
#include <string>
#include <util/JSON.h>

namespace gr {
class Context;
}

namespace io {
class InputStream;
}

namespace game {

class CompoSpriteSet;

/// Reads sprite sheets and composite sprites from one file format. The binary and the JSON formats each
/// have an implementation; callers pick one by the file's extension.
class SheetLoader : public lang::Object {
public:
    using SheetMap = std::map<std::string, lang::Ptr<SpriteSheet>>;

    /// A new sheet, image included, from the bundle file `fileName`.
    /// @throws the stream's and the format's exceptions for a file it cannot read or parse.
    virtual lang::Ptr<SpriteSheet> loadSheet(gr::Context* context, const std::string& fileName);
    /// A new sheet described by `sheetStream` whose image comes from `imageStream`.
    virtual lang::Ptr<SpriteSheet> loadSheet(gr::Context* context, io::InputStream& sheetStream,
                                             io::InputStream& imageStream);
    /// Adds the sprites the file describes to `sheet`, loading no image.
    virtual void loadSheetClips(const std::string& fileName, SpriteSheet& sheet);
    /// The composite sprites of the file, their items' sprites looked up in `sheets` in key order; null when
    /// the file has none. The caller takes the result over.
    virtual CompoSpriteSet* loadCompositeSet(const std::string& fileName, const SheetMap& sheets) = 0;
    /// The composite-sprite summary of the file, or null when it has none.
    virtual lang::Ptr<util::JSON> loadCompositeInfo(const std::string& fileName) = 0;

protected:
    /// Reads the sheet description in `stream` into `sheet`; when `fileName` is not empty, the image the
    /// description names is loaded first, from the folder of `fileName`.
    virtual void readDescription(gr::Context* context, io::InputStream& stream, SpriteSheet& sheet,
                                 const std::string& fileName) = 0;
};

} // namespace game
