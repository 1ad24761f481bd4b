/*
 * Chooses a sprite sheet loader by the extension of the file name. The creators live in one table
 * that starts with two formats and can be changed at run time through setSheetLoader.
 * createSheetLoader checks the extension first and then has the table's creator make the loader.
 */
#include <ecs/resource/SheetLoaders.h>
#include <game/SheetLoaderDAT.h>
#include <game/SheetLoaderJSON.h>
#include <io/PathName.h>
#include <lang/Exception.h>
#include <map>
#include <utility>

namespace ecs::resource {
namespace {

std::map<std::string, SheetLoaderCreator>& creators() {
    // Built on the first call, so it is ready even for code that runs during static
    // initialisation.
    static std::map<std::string, SheetLoaderCreator> instance{
        {".dat", [] { return lang::Ptr<game::SheetLoader>(new game::SheetLoaderDAT); }},
        {".json", [] { return lang::Ptr<game::SheetLoader>(new game::SheetLoaderJSON); }},
    };
    return instance;
}

std::string extensionOf(const std::string& fileName) {
    return io::PathName(fileName).extension();
}

} // namespace

void setSheetLoader(const std::string& extension, SheetLoaderCreator creator) {
    if (creator) {
        creators()[extension] = std::move(creator);
    } else {
        // An empty creator removes the entry; createSheetLoader then throws for that extension.
        creators().erase(extension);
    }
}

bool isSheetFile(const std::string& fileName) {
    const std::string extension = extensionOf(fileName);
    // The accepted extensions are fixed here and do not depend on what the table holds.
    return extension == ".dat" || extension == ".json";
}

lang::Ptr<game::SheetLoader> createSheetLoader(const std::string& fileName) {
    if (!isSheetFile(fileName)) {
        throw lang::Exception(lang::Format(
            "Unsupported sprite sheet file \"{0}\": the extension must be \".dat\" or \".json\"", fileName));
    }
    const auto found = creators().find(extensionOf(fileName));
    if (found == creators().end()) {
        // Reached when the entry of an accepted extension has been removed.
        throw lang::Exception(lang::Format("No sheet loader is set for \"{0}\"", fileName));
    }
    return found->second();
}

} // namespace ecs::resource
