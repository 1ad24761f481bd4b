#pragma once

#include <functional>
#include <memory>
#include <pf/TextInputObserver.h>
#include <string>

namespace ecs {
class Entity;
}

namespace pf {
class TextInput;
}

namespace nimbl {

/// A text field of the account screens over an entity of their layout: the text shows in the label of its
/// child "text" (a password as "*" characters), and a tap makes the platform keyboard (pf::TextInput) edit
/// it. A field with a child "accessory" shows whether its text is valid: the sprite "input_question_up" for
/// valid text and "input_exclaim" for text that is not, as the validity rule answers after every edit.
///
/// The password's text is never logged. Main thread only.
class AccountTextField : private pf::TextInputObserver {
public:
    /// The answer to "is this text valid?"; by default non-empty text is.
    using ValidityRule = std::function<bool(const std::string& text)>;

    /// A field over `entity` (not owned; it must outlive the field); `secure` hides the text.
    AccountTextField(ecs::Entity* entity, bool secure);
    ~AccountTextField() override;

    AccountTextField(const AccountTextField&) = delete;
    AccountTextField& operator=(const AccountTextField&) = delete;

    const std::string& text() const { return m_text; }
    /// Replaces the text, as an edit does (the change handler and the accessory hear it).
    void setText(const std::string& text);
    /// The whole text read as a decimal integer; 0 when it is empty or not a number.
    int intValue() const;

    /// Starts editing with the keyboard.
    void tap();
    /// Ends editing.
    void resign();
    bool isEditing() const;

    /// Called after every change of the text.
    void setOnChange(std::function<void(const std::string&)> onChange) { m_onChange = std::move(onChange); }
    /// The rule the accessory follows; none leaves the accessory as it is.
    void setValidityRule(ValidityRule rule);

    ecs::Entity* entity() const { return m_entity; }

private:
    bool acceptInput(const std::string& newText, unsigned short lastCharacter) override;
    void inputChanged(const std::string& newText) override;
    void show();

    ecs::Entity* m_entity;
    bool m_secure;
    std::string m_text;
    std::unique_ptr<pf::TextInput> m_input;
    std::function<void(const std::string&)> m_onChange;
    ValidityRule m_validityRule;
};

} // namespace nimbl
