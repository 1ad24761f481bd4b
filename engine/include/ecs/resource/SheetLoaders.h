#pragma once

#include <functional>
#include <game/SheetLoader.h>
#include <lang/Ptr.h>
#include <string>

/// The sprite-sheet loaders by file extension: ".dat" for the chunked binary format, ".json" for the JSON
/// format. The sprite manager and the resource scopes pick a loader through them; game::SheetLoaderDAT and
/// game::SheetLoaderJSON are set from the start.
///
/// Main thread only.
namespace ecs::resource {

/// Makes a loader.
using SheetLoaderCreator = std::function<lang::Ptr<game::SheetLoader>()>;

/// Sets the creator of the loaders for `extension` (".dat" or ".json", dot included); an empty creator
/// removes it.
void setSheetLoader(const std::string& extension, SheetLoaderCreator creator);

/// Whether `fileName` ends in an extension that has a sheet format: ".dat" or ".json" (case included).
bool isSheetFile(const std::string& fileName);

/// A new loader for the extension of `fileName`.
/// @throws lang::Exception "Unsupported sprite sheet file "{0}": the extension must be ".dat" or ".json""
///         for any other extension, and "No sheet loader is set for "{0}"" when the extension has none.
lang::Ptr<game::SheetLoader> createSheetLoader(const std::string& fileName);

} // namespace ecs::resource
