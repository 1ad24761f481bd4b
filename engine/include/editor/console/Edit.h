#pragma once

#include <ecs/CppComponent.h>
#include <ecs/TypeIdentifier.h>
#include <editor/console/Console.h>
#include <lang/Identifier.h>
#include <lang/Ptr.h>
#include <pf/TextInput.h>
#include <pf/TextInputObserver.h>
#include <string>

namespace ecs {
class Label;
}

namespace console {

/// The console's entry field: a framed label that shows what is typed on the platform keyboard and hands each
/// finished line to the console's input parser.
///
/// When it attaches it builds the entry frame ("UIPanel", the area (10, 10) of half the screen's width by
/// 30) and the entity "Field" with the field label (font "WINDOW_SMALL", layer "editor"), takes the keyboard
/// (pf::TextInput) and copies the input parser of the nearest console, on its own entity or an ancestor.
///
/// A line ends with a line break typed into it (the Return key on the desktop) or when the keyboard goes to
/// another input. At the next update the field's text, as the font can draw it, goes to the input parser; the
/// field is then emptied and takes the keyboard again. Without an input parser the field stops there.
///
/// Created by name as "console::Edit"; it has no properties. Main thread only.
class Edit : public ecs::CppComponent, public pf::TextInputObserver {
public:
    static inline const ecs::TypeIdentifier TYPE{"console::Edit"};

    Edit();
    ~Edit() override;

    lang::Identifier type() const override { return TYPE; }
    /// Builds the field and takes the keyboard (see above).
    void onAttach() override;
    /// Gives the keyboard back.
    void onDetach() override;
    /// Hands a finished line to the input parser (see above).
    void onUpdate(float dt) override;

    /// Every edit is let through, except one that types a line break: the text before the break is shown
    /// and the line ends there.
    bool acceptInput(const std::string& text, unsigned short character) override;
    /// Shows `text` as the font "WINDOW_SMALL" can draw it.
    void inputChanged(const std::string& text) override;

    /// Whether the field is waiting for a line.
    bool isActive() const { return m_active; }
    /// The label that shows the typed text; null before attach.
    ecs::Label* fieldLabel() const { return m_fieldLabel.get(); }

private:
    /// Shows `text` in the field, without the characters the font cannot draw.
    void showText(const std::string& text);

    bool m_active = false;
    lang::Ptr<pf::TextInput> m_textInput;
    Console::InputParser m_inputParser;
    lang::Ptr<ecs::Label> m_fieldLabel;
};

} // namespace console
