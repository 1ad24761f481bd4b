#pragma once

#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <ecs/input/Clickable.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <string>

namespace ecs {

/// Shows a sprite per button state: follows the ecs::Clickable::STATE_CHANGE of its entity and sets the
/// "sprite" of the entity's ecs::Sprite.
///
/// String properties "idle", "hover", "pressed" and "disabled", each a sprite name, default empty. An
/// empty name leaves the sprite the ecs::Sprite shows, unless it shows one of the button's own names: then
/// it goes back to "idle", or, while that is empty too, to the sprite shown before the button changed it.
/// So a button without a "pressed" sprite keeps its look while pressed, and a button with empty names
/// keeps whatever sprite its page or its screen gives it.
///
/// | change                              | sprite shown |
/// |-------------------------------------|--------------|
/// | PRESS                               | "pressed"    |
/// | RELEASE to IDLE                     | "idle"       |
/// | RELEASE to HOVER, ENTER to HOVER    | "hover"      |
/// | LEAVE to PRESSED_OUTSIDE or to IDLE | "idle"       |
/// | ENABLE                              | "idle"       |
/// | DISABLE                             | "disabled"   |
///
/// Joins no system. Attaching shows "idle". Created by name as "ecs::ImageButton".
class ImageButton : public Component {
    ZELMAR_PROPERTY_TABLE(ecs::Component)
public:
    static inline const TypeIdentifier TYPE{"ecs::ImageButton"};

    ImageButton();
    ~ImageButton() override;

    lang::Identifier type() const override { return TYPE; }

    /// Shows "idle".
    void onAttach() override;

    /// The handler of ecs::Clickable::STATE_CHANGE (table above).
    void input(Clickable::Event event, Clickable::State from, Clickable::State to);

    /// Sets the "sprite" of the entity's first ecs::Sprite to `name`; for an empty name see the class
    /// comment. Without a sprite logs INFO "ImageButton requires a Sprite" under the tag "ImageButton".
    void setSprite(const std::string& name);

    const std::string& idle() const { return m_idle.get(); }
    void setIdle(const std::string& name) { m_idle.set(name); }
    const std::string& hover() const { return m_hover.get(); }
    void setHover(const std::string& name) { m_hover.set(name); }
    const std::string& pressed() const { return m_pressed.get(); }
    void setPressed(const std::string& name) { m_pressed.set(name); }
    const std::string& disabled() const { return m_disabled.get(); }
    void setDisabled(const std::string& name) { m_disabled.set(name); }

private:
    lang::Property<std::string> m_idle;
    lang::Property<std::string> m_hover;
    lang::Property<std::string> m_pressed;
    lang::Property<std::string> m_disabled;
    std::string m_normal; // the sprite shown before the button showed one of its own
    std::string m_shown;  // the name the button showed last; empty when it showed none of its own
};

} // namespace ecs
