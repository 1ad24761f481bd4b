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
        return event.key.keysym.sym == SDLK_BACKSPACE && TextInput::deleteBackward();
    default:
        return false;
    }
}

} // namespace pf
