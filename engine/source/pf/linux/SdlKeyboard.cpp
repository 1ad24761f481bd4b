#include <SDL.h>
#include <pf/SdlKeyboard.h>
#include <pf/TextInput.h>

namespace pf {

void SdlKeyboard::show() {
    SDL_StartTextInput();
}

void SdlKeyboard::hide() {
    SDL_StopTextInput();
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
