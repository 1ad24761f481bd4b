#pragma once

#include <game/SheetLoader.h>
#include <game/Sprite.h>
#include <string>

namespace game::detail {

/// The sprite `name` of the first sheet of `sheets`, in key order, that holds one.
/// @throws lang::Exception "Sprite "<name>" not loaded while loading <file>" when no sheet holds it.
Sprite* findSprite(const SheetLoader::SheetMap& sheets, const std::string& name, const std::string& file);

} // namespace game::detail
