/*
 * Sets up a drop slot: construction exposes its group as a property and joins it to
 * DroppableSystem, which delivers DROPPED.
 */
#include "Components/DropTarget.h"

#include "Components/DroppableSystem.h"
#include "Components/Registration.h"

namespace dmma {

const lang::event::Event<void(ecs::Entity*)> DropTarget::DROPPED;

DropTarget::DropTarget() {
    registerTypes();
    registerProperty("group", m_group);
    registerToSystem(DroppableSystem::TYPE);
}

DropTarget::~DropTarget() = default;

} // namespace dmma
