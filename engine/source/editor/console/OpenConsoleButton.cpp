#include <editor/console/OpenConsoleButton.h>

#include <ecs/Entity.h>
#include <ecs/Layer.h>
#include <ecs/Sprite.h>
#include <ecs/StateMachine.h>
#include <ecs/input/Clickable.h>
#include <lang/Ptr.h>
#include <math/Transform.h>
#include <string>

namespace console {

OpenConsoleButton::OpenConsoleButton() {
    registerHandler(ecs::Clickable::CLICK, {this, &OpenConsoleButton::onOpenConsole});
}

OpenConsoleButton::~OpenConsoleButton() = default;

void OpenConsoleButton::onAttach() {
    ecs::Entity* entity = getEntity();
    const lang::Ptr<ecs::Sprite> sprite = new ecs::Sprite;
    sprite->setSpriteName("PLAYBACK_UNSELECTED_STOP");
    entity->addComponent(new ecs::Layer(lang::Identifier("editor")));
    entity->addComponent(new ecs::Clickable);
    entity->addComponent(sprite.get());
    math::Transform transform;
    transform.setTranslation({20.0f, 20.0f});
    entity->setTransform(transform);
}

void OpenConsoleButton::onDetach() {}

void OpenConsoleButton::onOpenConsole() {
    ecs::Entity* entity = getEntity();
    if (auto* sprite = static_cast<ecs::Sprite*>(entity->findComponent(ecs::Sprite::TYPE))) {
        sprite->setSpriteName("PLAYBACK_MOUSEOVER_STOP");
    }
    if (ecs::Entity* console = entity->parent()) {
        console->call(ecs::StateMachine::SET_STATE, std::string("open"));
    }
}

} // namespace console
