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
/// empty name shows the button's normal sprite: "idle", or, while that is empty too, the sprite the
/// ecs::Sprite showed when the button attached. So a button without a "pressed" sprite keeps its look
/// while pressed.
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

    /// Notes the normal sprite and shows "idle".
    void onAttach() override;

    /// The handler of ecs::Clickable::STATE_CHANGE (table above).
    void input(Clickable::Event event, Clickable::State from, Clickable::State to);

    /// Sets the "sprite" of the entity's first ecs::Sprite to `name`, or to the normal sprite for an empty
    /// name. Without a sprite logs INFO "ImageButton requires a Sprite" under the tag "ImageButton".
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
    std::string m_normal; // the sprite shown when the button attached
};

} // namespace ecs
