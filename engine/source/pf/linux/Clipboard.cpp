#include "pf/linux/SdlLibrary.h"

#include <pf/Clipboard.h>

namespace pf {

bool copyToDesktopClipboard(const std::string& text) {
    const detail::SdlLibrary* sdl = detail::SdlLibrary::ifLoaded();
    if (!sdl || sdl->SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    return sdl->SDL_SetClipboardText(text.c_str()) == 0;
}

} // namespace pf
