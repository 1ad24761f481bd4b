#include "ViewSupport.h"

#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/Sprite.h>
#include <ecs/StateMachine.h>
#include <ecs/ui/Label.h>
#include <editor/console/Console.h>
#include <game/Anchor.h>
#include <gr/Context.h>
#include <math/Transform.h>

namespace console::detail {

void placeAt(ecs::Entity* entity, float x, float y) {
    math::Transform transform;
    transform.setTranslation({x, y});
    entity->setTransform(transform);
}

float windowWidth() {
    const gr::Context* context = ecs::host::getContext();
    return context ? static_cast<float>(context->width()) / 2.0f : 0.0f;
}

lang::Ptr<ecs::Label> createConsoleLabel() {
    lang::Ptr<ecs::Label> label = new ecs::Label;
    label->setFontName(Console::FONT_ID);
    label->setAnchor(game::Anchor(game::Anchor::TOP, game::Anchor::LEFT));
    return label;
}

void pressStateButton(ecs::Entity* button, const std::string& state) {
    if (auto* sprite = static_cast<ecs::Sprite*>(button->findComponent(ecs::Sprite::TYPE))) {
        sprite->setSpriteName("PLAYBACK_MOUSEOVER_STOP");
    }
    if (ecs::Entity* console = button->parent()) {
        console->call(ecs::StateMachine::SET_STATE, state);
    }
}

} // namespace console::detail
