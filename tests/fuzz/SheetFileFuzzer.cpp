// Reads arbitrary bytes as sprite-sheet and composite-sprite files. The first byte picks the reader: the
// binary sheet reader, the binary composite reader, the JSON sheet reader, the JSON composite reader or
// the JSON composite summary; the rest is written as "f.dat" or "f.json" into a bundle folder made for this
// run and loaded from there, with no render context (no image is loaded). A bad file must fail with
// lang::Exception (io::IOException and util::JSON's exceptions included); any other exception escapes and
// counts as a crash.

#include "ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <game/CompoSpriteSet.h>
#include <game/SheetLoaderDAT.h>
#include <game/SheetLoaderJSON.h>
#include <io/DirectoryRoots.h>
#include <lang/Exception.h>
#include <stdlib.h>
#include <string>

namespace {

/// Sheets "a" and "b", both holding the sprites "x", "y" and "A".
const game::SheetLoader::SheetMap& sheets() {
    static const game::SheetLoader::SheetMap map = [] {
        game::SheetLoader::SheetMap made;
        for (const char* name : {"a", "b"}) {
            lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet;
            for (const char* sprite : {"x", "y", "A"}) {
                sheet->createSprite(sprite, 0, 0, 10, 20, 5, 10, game::Sprite::ROTATION_NONE);
            }
            made[name] = sheet;
        }
        return made;
    }();
    return map;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path& folder = fuzz::makeScratchFolder("zelmar-fuzz-sheet");
    io::detail::setBundlePath(folder.string() + "/");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const int reader = data[0] % 5;
    const std::string name = reader < 2 ? "f.dat" : "f.json";
    fuzz::writeScratchFile(name, data + 1, size - 1);
    try {
        lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet;
        switch (reader) {
        case 0:
            game::SheetLoaderDAT().loadSheetClips(name, *sheet);
            break;
        case 1:
            lang::Ptr<game::CompoSpriteSet>(game::SheetLoaderDAT().loadCompositeSet(name, sheets()));
            break;
        case 2:
            game::SheetLoaderJSON().loadSheetClips(name, *sheet);
            break;
        case 3:
            lang::Ptr<game::CompoSpriteSet>(game::SheetLoaderJSON().loadCompositeSet(name, sheets()));
            break;
        default:
            game::SheetLoaderJSON().loadCompositeInfo(name);
            break;
        }
    } catch (const lang::Exception&) {
    }
    return 0;
}
