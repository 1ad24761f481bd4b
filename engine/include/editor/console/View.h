#pragma once

#include <ecs/CppComponent.h>
#include <ecs/TypeIdentifier.h>
#include <editor/gui/Area.h>
#include <lang/Identifier.h>
#include <lang/Ptr.h>
#include <vector>

namespace ecs {
class Label;
}

namespace console {

class Console;

/// The open console: the component of the console state machine's state "open". When it attaches it gives its
/// entity the close button (the sprite "PLAYBACK_SELECTED_STOP" on the layer "editor" with an
/// ecs::Clickable, at (20, 20)), then builds under it
/// - "UIPanel", the history frame for the area (10, 10) of half the screen's width by 200
/// (console::createPanel),
/// - "edit", the entry field (console::Edit), at (0, 200),
/// - "lines", one "line" entity per history row, each with an ecs::Label in the font "WINDOW_SMALL" on the
///   layer "editor"; the rows stack upwards from the bottom of the frame's content area, one font line apart,
///   as many as fit whole, and each shows no more of its line than the area's width holds.
///
/// Each update shows the newest complete console lines in the rows, the newest in the bottom row; the
/// current line is never shown. A click on the close button shows "PLAYBACK_MOUSEOVER_STOP" and asks the
/// console's entity (the parent) for the state "closed".
///
/// Created by name as "console::View"; it has no properties. Main thread only.
class View : public ecs::CppComponent {
public:
    static inline const ecs::TypeIdentifier TYPE{"console::View"};

    /// Handles ecs::Clickable::CLICK on its entity.
    View();
    ~View() override;

    lang::Identifier type() const override { return TYPE; }
    /// Builds the open console (see above).
    void onAttach() override;
    /// Nothing: everything built goes with the entity.
    void onDetach() override;
    /// update with the console of the parent entity, when there is one.
    void onUpdate(float dt) override;

    /// Sets the text of each history row, the bottom one first, to the next older complete line of `console`
    /// as the font "WINDOW_SMALL" can draw it, cut to the width of the area the rows were laid out in so
    /// that no row runs out of its window. Rows beyond the lines there are keep their text.
    void update(Console* console);
    /// Replaces the history rows by as many as fit in `area`. None without the font "WINDOW_SMALL" or when
    /// its line height is not positive.
    void updateLines(const gui::Area& area);
    /// The click on the close button: switches the console to "closed".
    void onCloseConsole();

    /// The inner rectangle of the history frame.
    const gui::Area& contentArea() const { return m_contentArea; }
    /// The labels of the history rows, the bottom one first.
    const std::vector<lang::Ptr<ecs::Label>>& historyLabels() const { return m_historyLabels; }

private:
    gui::Area m_contentArea;
    float m_rowWidth = 0.0f; // the width of the area the rows were laid out in
    std::vector<lang::Ptr<ecs::Label>> m_historyLabels;
};

} // namespace console
