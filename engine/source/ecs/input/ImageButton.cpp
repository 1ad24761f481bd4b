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
    if (const Sprite* sprite = spriteOf(getEntity())) {
        m_normal = sprite->spriteName();
    }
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

void ImageButton::setSprite(const std::string& name) {
    Sprite* sprite = spriteOf(getEntity());
    if (sprite == nullptr) {
        lang::log::log("ImageButton", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                       "ImageButton requires a Sprite");
        return;
    }
    if (!name.empty()) {
        sprite->setSpriteName(name);
    } else {
        sprite->setSpriteName(m_idle.get().empty() ? m_normal : m_idle.get());
    }
}

} // namespace ecs
