#include <pf/SdlKeyboard.h>
#include <pf/SdlLibrary.h>
#include <pf/TextInput.h>

namespace pf {

// Without SDL in the process there is no window to type into: a headless run does not load it for this.
void SdlKeyboard::show() {
    if (const SdlLibrary* sdl = SdlLibrary::ifLoaded())
        sdl->SDL_StartTextInput();
}

void SdlKeyboard::hide() {
    if (const SdlLibrary* sdl = SdlLibrary::ifLoaded())
        sdl->SDL_StopTextInput();
}

bool SdlKeyboard::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_TEXTINPUT:
        return TextInput::insertText(event.text.text);
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_BACKSPACE:
            return TextInput::deleteBackward();
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return TextInput::insertText("\n"); // SDL types no text for it; the observer decides
        default:
            return false;
        }
    default:
        return false;
    }
}

} // namespace pf
