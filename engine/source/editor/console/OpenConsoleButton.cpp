/*
 * Turns its entity into the button that opens the console. Attaching gives the entity a sprite,
 * the editor layer and a click input; a click then changes the sprite and asks the parent entity
 * for the state "open".
 */
#include <editor/console/OpenConsoleButton.h>

#include "ViewSupport.h"

#include <ecs/Entity.h>
#include <ecs/Layer.h>
#include <ecs/Sprite.h>
#include <ecs/input/Clickable.h>
#include <lang/Ptr.h>

namespace console {

OpenConsoleButton::OpenConsoleButton() {
    // Registered at construction, so attaching again adds no second handler.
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
    detail::placeAt(entity, 20.0f, 20.0f);
}

void OpenConsoleButton::onDetach() {}

void OpenConsoleButton::onOpenConsole() {
    detail::pressStateButton(getEntity(), "open");
}

} // namespace console
