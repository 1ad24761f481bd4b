#pragma once

#include <string>

namespace pf {

/// Puts `text` on the desktop's clipboard when the program has a window open, where the user can paste
/// it into another program. A headless run has no desktop clipboard and does not load the windowing
/// library for one: there the call does nothing.
/// @return whether the text reached the desktop's clipboard.
bool copyToDesktopClipboard(const std::string& text);

} // namespace pf
