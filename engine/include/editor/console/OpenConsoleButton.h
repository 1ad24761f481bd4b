#pragma once

#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Identifier.h>

namespace console {

/// The button shown while the console is closed: the component of the console state machine's state
/// "closed". When it attaches it gives its entity the sprite "PLAYBACK_UNSELECTED_STOP" on the layer
/// "editor", an ecs::Clickable and the position (20, 20); a click shows "PLAYBACK_MOUSEOVER_STOP" and asks
/// the console's entity (the parent) for the state "open".
///
/// Created by name as "console::OpenConsoleButton"; it has no properties. Main thread only.
class OpenConsoleButton : public ecs::Component {
public:
    static inline const ecs::TypeIdentifier TYPE{"console::OpenConsoleButton"};

    /// Handles ecs::Clickable::CLICK on its entity.
    OpenConsoleButton();
    ~OpenConsoleButton() override;

    lang::Identifier type() const override { return TYPE; }
    /// Builds the button on its entity.
    void onAttach() override;
    /// Nothing: the button goes with its entity.
    void onDetach() override;

    /// The click: switches the console to "open".
    void onOpenConsole();
};

} // namespace console
