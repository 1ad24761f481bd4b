/*
 * Copies text to the desktop clipboard through SDL, returning false unless SDL's video subsystem
 * is already initialised.
 */
#include <pf/Clipboard.h>
#include <pf/SdlLibrary.h>

namespace pf {

bool copyToDesktopClipboard(const std::string& text) {
    const SdlLibrary* sdl = SdlLibrary::ifLoaded();
    if (!sdl || sdl->SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    return sdl->SDL_SetClipboardText(text.c_str()) == 0;
}

} // namespace pf
