#pragma once

#include <pf/KeyboardBackend.h>

union SDL_Event;

namespace pf {

/// The desktop keyboard: SDL's text input, switched on while a pf::TextInput is active.
///
/// The shell hands every SDL event to handleEvent, which feeds typed text, the Backspace key and the Return
/// key (as a typed line feed) to the active input:
///
/// ```
/// while (SDL_PollEvent(&event)) {
///     if (pf::SdlKeyboard::handleEvent(event))
///         continue;
///     ...
/// }
/// ```
class SdlKeyboard : public KeyboardBackend {
public:
    /// SDL_StartTextInput, once SDL is loaded (the desktop host loads it with its window); before that there
    /// is no window to type into, and nothing to do.
    void show() override;
    /// SDL_StopTextInput, once SDL is loaded.
    void hide() override;

    /// Feeds SDL_TEXTINPUT text to pf::TextInput::insertText, a Backspace key press to
    /// pf::TextInput::deleteBackward, and a Return or keypad Enter press to pf::TextInput::insertText as
    /// "\n", which an observer that ends lines there refuses (acceptInput). Main thread.
    /// @return true when an active input took the event.
    static bool handleEvent(const SDL_Event& event);
};

} // namespace pf
