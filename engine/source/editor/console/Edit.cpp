/*
 * Builds a panel with a one-line text field and feeds each finished line to the nearest console's
 * parser. The field's text lives in a label, which the pf::TextInput callbacks acceptInput and
 * inputChanged keep up to date. A line break deactivates the input; the next onUpdate notices
 * this, passes the label's text to the parser, empties the field and activates the input again.
 */
#include <editor/console/Edit.h>

#include "ViewSupport.h"

#include <ecs/Entity.h>
#include <ecs/Layer.h>
#include <ecs/ui/Label.h>
#include <editor/console/Panel.h>
#include <game/IFont.h>

namespace console {
namespace {

constexpr float FIELD_HEIGHT = 30.0f;

} // namespace

Edit::Edit() = default;

Edit::~Edit() = default;

void Edit::onAttach() {
    ecs::Entity* entity = getEntity();
    const gui::Area content =
        createPanel(entity, {10.0f, 10.0f, detail::windowWidth(), FIELD_HEIGHT}, "WINDOW_MOUSEOVER");

    m_fieldLabel = detail::createConsoleLabel();
    const lang::Ptr<ecs::Entity> field = new ecs::Entity("Field");
    detail::placeAt(field.get(), content.x, content.y);
    field->addComponent(m_fieldLabel.get());
    field->addComponent(new ecs::Layer(lang::Identifier("editor")));
    entity->addChild(field.get());

    m_textInput = new pf::TextInput;
    m_textInput->activate("", this);
    m_active = true;
    if (const Console* console = Console::findNearest(entity)) {
        m_inputParser = console->inputParser();
    }
}

void Edit::onDetach() {
    if (m_textInput) {
        m_textInput->deactivate();
    }
    m_active = false;
}

// acceptInput only deactivates the input, so the parser runs from here and not inside the input's
// callback. m_active is cleared first: without a parser, later calls return at once.
void Edit::onUpdate(float /*dt*/) {
    if (!m_active || m_textInput->isActive()) {
        return;
    }
    m_active = false;
    if (m_inputParser.empty()) {
        return;
    }
    // Read back from the label, so the parser gets the text as shown, after the font's filter.
    const std::string line = m_fieldLabel->text();
    m_inputParser(line);
    m_fieldLabel->setText("");
    m_textInput->activate("", this);
    m_active = true;
}

bool Edit::acceptInput(const std::string& text, unsigned short /*character*/) {
    // For "help\nquit" lineEnd is 4 and the label gets "help".
    const std::size_t lineEnd = text.find_first_of("\r\n");
    if (lineEnd == std::string::npos) {
        return true;
    }
    // The line ends here: what comes after the break is not part of it.
    showText(text.substr(0, lineEnd));
    m_textInput->deactivate();
    return false;
}

void Edit::inputChanged(const std::string& text) {
    showText(text);
}

void Edit::showText(const std::string& text) {
    game::IFont* font = Console::findFont(getEntity());
    m_fieldLabel->setText(font ? font->filter(text) : text);
}

} // namespace console
