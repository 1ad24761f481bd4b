#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <memory>
#include <pf/KeyboardBackend.h>
#include <pf/TextInputObserver.h>
#include <string>

namespace pf {

/// Keyboard input into a hidden single-line text field, reported edit by edit to a pf::TextInputObserver.
///
/// One input in the process is active at a time: activating one takes the keyboard from the other without
/// telling its observer. Typed text goes to the active input only, as an insertion at the end of its text;
/// the Backspace key deletes its last character. Each insertion is first offered to the observer's
/// acceptInput, and every change let through is told to inputChanged. There is no report for the Return key.
///
/// ```
/// lang::Ptr<pf::TextInput> input = new pf::TextInput;
/// input->activate("", &editField);     // keyboard up
/// ...
/// input->deactivate();                 // keyboard down, text cleared
/// ```
///
/// Main thread only.
class TextInput : public lang::Object {
public:
    /// An inactive input with an empty field.
    TextInput();

    /// Deactivates the input when it is the active one, so that no typing reaches it or its observer later.
    ~TextInput() override;

    /// Whether this input is the active one.
    bool isActive() const;

    /// Deactivates the active input (this one included), makes this one active with `initialText` (UTF-8)
    /// and `observer` (may be null) and brings up the keyboard.
    void activate(const std::string& initialText, TextInputObserver* observer);

    /// Clears the text and, when this input is the active one, ends that and takes the keyboard down. The
    /// observer stays attached but hears nothing while the input is inactive.
    void deactivate();

    /// The keyboard typed `text` (UTF-8): an insertion at the end of the active input's text.
    /// @return true when an input is active (it took the text, whether its observer accepted it or not).
    static bool insertText(const std::string& text);

    /// The keyboard's Backspace key: deletes the last character of the active input's text, if any.
    /// @return true when an input is active.
    static bool deleteBackward();

    /// Brings the keyboard up and down through `backend` from now on; null restores pf::SdlKeyboard.
    static void setBackend(std::shared_ptr<KeyboardBackend> backend);

private:
    class TextInputImpl;
    lang::Ptr<TextInputImpl> m_impl;
};

} // namespace pf
