#include <editor/console/ConsoleSystem.h>

#include <ecs/Entity.h>
#include <ecs/StateMachine.h>
#include <lang/Ptr.h>
#include <vector>

namespace console {

ConsoleSystem::ConsoleSystem() {
    registerHandler(UPDATE_LOGIC, {this, &ConsoleSystem::update});
}

void ConsoleSystem::update(float dt) {
    // A copy: the views a state change builds or removes may make consoles join or leave meanwhile.
    const std::vector<lang::Ptr<ecs::Component>> consoles = components();
    for (const lang::Ptr<ecs::Component>& console : consoles) {
        if (ecs::Entity* entity = console->getEntity()) {
            entity->call(ecs::StateMachine::PROPAGATE_UPDATE, dt);
        }
    }
}

} // namespace console
