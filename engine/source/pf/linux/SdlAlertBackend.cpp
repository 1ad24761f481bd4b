/*
 * Shows an alert as an SDL message box and returns the index in `buttons` of the one pressed, or
 * -1 after logging why no box could be shown.
 */
#include "pf/linux/SdlAlertBackend.h"

#include <exception>
#include <lang/Log.h>
#include <pf/SdlLibrary.h>

namespace pf::detail {

int SdlAlertBackend::run(const std::string& title, const std::string& message,
                         const std::vector<std::string>& buttons) {
    std::vector<SDL_MessageBoxButtonData> buttonData;
    for (size_t i = 0; i < buttons.size(); ++i) {
        // The index serves as SDL's button id, so the reported id needs no translation. The text
        // is borrowed from `buttons`, which outlives the call.
        buttonData.push_back({0, static_cast<int>(i), buttons[i].c_str()});
    }
    const SDL_MessageBoxData box = {
        SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
        nullptr,
        title.c_str(),
        message.c_str(),
        static_cast<int>(buttonData.size()),
        buttonData.data(),
        nullptr,
    };
    const SdlLibrary* sdl = nullptr;
    try {
        sdl = &SdlLibrary::get();
    } catch (const std::exception& e) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Failed to show an alert: %s", e.what());
        return -1;
    }
    // Starts as no button, so a box that reports none gives -1.
    int pressed = -1;
    if (sdl->SDL_ShowMessageBox(&box, &pressed) != 0) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Failed to show an alert: %s", sdl->SDL_GetError());
        return -1;
    }
    return pressed;
}

} // namespace pf::detail
