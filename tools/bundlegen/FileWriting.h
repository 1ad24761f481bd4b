#pragma once

#include "Canvas.h"

#include <string>

namespace bundlegen {

/// Creates `folder` and every missing folder above it.
/// @throws std::runtime_error when one cannot be made.
void makeFolders(const std::string& folder);
/// Writes `text` as the whole file `path`, creating its folder.
/// @throws io::IOException when it cannot be written.
void writeText(const std::string& path, const std::string& text);
/// Writes the picture as an 8-bit RGBA PNG (no time stamp or other varying chunk) at `path`.
void writePng(const std::string& path, const Canvas& picture);

} // namespace bundlegen
