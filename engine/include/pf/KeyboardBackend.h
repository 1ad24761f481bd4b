#pragma once

namespace pf {

/// How pf::TextInput brings the keyboard up and down: the narrow seam between the portable input and the
/// desktop. The desktop back end is pf::SdlKeyboard; tests install one that only records the calls. What the
/// user types reaches the active input through pf::TextInput::insertText and pf::TextInput::deleteBackward.
class KeyboardBackend {
public:
    virtual ~KeyboardBackend() = default;

    /// Starts delivering typed text. Main thread.
    virtual void show() = 0;

    /// Stops delivering typed text. Main thread.
    virtual void hide() = 0;
};

} // namespace pf
