/*
 * Swaps an entity's sprite as the Clickable state changes. A transition picks one of four names,
 * and setSprite shows it or, when the name is empty, goes back to the normal sprite. m_shown holds
 * the last name set here, which is how a sprite set from outside is told apart from the button's
 * own.
 */
#include <ecs/Entity.h>
#include <ecs/Sprite.h>
#include <ecs/input/ImageButton.h>
#include <lang/Log.h>

namespace ecs {

namespace {

Sprite* spriteOf(const Entity* entity) {
    return entity ? static_cast<Sprite*>(entity->findComponent(Sprite::TYPE)) : nullptr;
}

} // namespace

ImageButton::ImageButton() {
    registerProperty("idle", m_idle);
    registerProperty("hover", m_hover);
    registerProperty("pressed", m_pressed);
    registerProperty("disabled", m_disabled);
    registerHandler(Clickable::STATE_CHANGE, {this, &ImageButton::input});
}

ImageButton::~ImageButton() = default;

void ImageButton::onAttach() {
    // With m_shown empty, the sprite found on the entity counts as the normal one.
    m_shown.clear();
    setSprite(m_idle.get());
}

void ImageButton::input(Clickable::Event event, Clickable::State, Clickable::State to) {
    switch (event) {
    case Clickable::PRESS:
        setSprite(m_pressed.get());
        break;
    case Clickable::RELEASE:
        if (to == Clickable::IDLE) {
            setSprite(m_idle.get());
        } else if (to == Clickable::HOVER) {
            setSprite(m_hover.get());
        }
        break;
    case Clickable::ENTER:
        if (to == Clickable::HOVER) {
            setSprite(m_hover.get());
        }
        break;
    case Clickable::LEAVE:
        if (to == Clickable::PRESSED_OUTSIDE || to == Clickable::IDLE) {
            setSprite(m_idle.get());
        }
        break;
    case Clickable::ENABLE:
        setSprite(m_idle.get());
        break;
    case Clickable::DISABLE:
        setSprite(m_disabled.get());
        break;
    }
}

// With no idle name and a sprite b, a press showing b_down stores b in m_normal; the release finds
// b_down still showing and puts b back. If other code has changed the sprite meanwhile, an empty
// name leaves it alone.
void ImageButton::setSprite(const std::string& name) {
    Sprite* sprite = spriteOf(getEntity());
    if (sprite == nullptr) {
        lang::log::log("ImageButton", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                       "ImageButton requires a Sprite");
        return;
    }
    // A sprite shown by someone else (the page, the screen's code) is the button's normal sprite from now on.
    const bool showsOwn = !m_shown.empty() && sprite->spriteName() == m_shown;
    if (!name.empty()) {
        if (!showsOwn) {
            m_normal = sprite->spriteName();
        }
        sprite->setSpriteName(name);
        m_shown = name;
    } else if (showsOwn) {
        const std::string& normal = m_idle.get().empty() ? m_normal : m_idle.get();
        sprite->setSpriteName(normal);
        // Empty after a return to m_normal, so the next swap reads the normal sprite afresh.
        m_shown = m_idle.get();
    }
}

} // namespace ecs
