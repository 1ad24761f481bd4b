/*
 * Keeps the text of one input field in step with its label, its validity icon and the platform
 * text input. A tap activates the input with the current text; changes come back through
 * inputChanged and go through setText, the same path code uses to fill the field. That stores the
 * text, redraws, and then tells the observer.
 */
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ecs/Entity.h>
#include <ecs/Sprite.h>
#include <ecs/ui/Label.h>
#include <identity/AccountTextField.h>
#include <pf/TextInput.h>

namespace nimbl {

namespace {

/// The characters of UTF-8 text: its bytes that do not continue a character.
std::size_t characterCount(const std::string& text) {
    // Continuation bytes have the form 10xxxxxx. For the two bytes C3 A9, a single accented
    // letter, only C3 is counted, so the result is 1.
    std::size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

} // namespace

AccountTextField::AccountTextField(ecs::Entity* entity, bool secure)
    : m_entity(entity), m_secure(secure), m_input(std::make_unique<pf::TextInput>()) {}

AccountTextField::~AccountTextField() {
    // The input was given this object as its listener, so it is deactivated before the object goes
    // away.
    resign();
}

void AccountTextField::setText(const std::string& text) {
    m_text = text;
    show();
    // Called last, so the observer finds the new text already stored and shown.
    if (m_onChange)
        m_onChange(m_text);
}

int AccountTextField::intValue() const {
    if (m_text.empty())
        return 0;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    const long value = std::strtol(m_text.c_str(), &end, 10);
    // The whole text must be a number that fits an int: "12" gives 12, while "12a" stops at the
    // "a" and gives 0. A result of 0 can thus mean either zero or unusable text.
    if (*end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX)
        return 0;
    return static_cast<int>(value);
}

void AccountTextField::tap() {
    m_input->activate(m_text, this);
}

void AccountTextField::resign() {
    if (m_input->isActive())
        m_input->deactivate();
}

bool AccountTextField::isEditing() const {
    return m_input->isActive();
}

void AccountTextField::setValidityRule(ValidityRule rule) {
    m_validityRule = std::move(rule);
    // Redraws at once, so the icon reflects the new rule without waiting for the next edit.
    show();
}

bool AccountTextField::acceptInput(const std::string&, unsigned short lastCharacter) {
    // One line: a line break ends nothing and is not part of the text.
    return lastCharacter != '\n' && lastCharacter != '\r';
}

void AccountTextField::inputChanged(const std::string& newText) {
    setText(newText);
}

void AccountTextField::show() {
    if (ecs::Entity* text = m_entity->findEntityByName("text")) {
        // A secure field shows one asterisk per character, not per byte, so the mask has the
        // length the user typed.
        if (auto* label = static_cast<ecs::Label*>(text->findComponent(ecs::Label::TYPE)))
            label->setText(m_secure ? std::string(characterCount(m_text), '*') : m_text);
    }
    ecs::Entity* accessory = m_entity->findEntityByName("accessory");
    // Without a rule there is no verdict to show, and the icon from the layout stays.
    if (!accessory || !m_validityRule)
        return;
    if (auto* sprite = static_cast<ecs::Sprite*>(accessory->findComponent(ecs::Sprite::TYPE)))
        sprite->setSpriteName(m_validityRule(m_text) ? "input_question_up" : "input_exclaim");
}

} // namespace nimbl
