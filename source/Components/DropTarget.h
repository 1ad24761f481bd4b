#pragma once

#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <functional>
#include <lang/Event.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <string>

namespace ecs {
class Entity;
}

namespace dmma {

/// A slot that takes dragged entities (dmma::Droppable) of its group: an entity released over the slot's
/// visual bounds, while the slot is empty, is dropped onto it. The drop delivers DROPPED to the slot's
/// entity and calls onDrop; in the next frame the dragged entity is given back again (see dmma::Droppable),
/// so the slot shows the choice through its own components.
///
/// Property "group" (std::string, default empty), compared byte for byte with a droppable's "targetgroup".
/// Joins "dmma::DroppableSystem". Created by name as "dmma::DropTarget". Main thread only.
///
/// ```
/// auto* slot = static_cast<dmma::DropTarget*>(entity->findComponent(dmma::DropTarget::TYPE));
/// slot->onDrop = [](ecs::Entity* slot, ecs::Entity* kart) { select(slot->name(), kart->name()); };
/// ```
class DropTarget : public ecs::Component {
    ZELMAR_PROPERTY_TABLE(ecs::Component)
public:
    static inline const ecs::TypeIdentifier TYPE{"dmma::DropTarget"};

    /// Entity event delivered to the slot's entity by a drop, with the dropped entity.
    static const lang::event::Event<void(ecs::Entity* dropped)> DROPPED;

    /// Called after DROPPED with (slot's entity, dropped entity).
    std::function<void(ecs::Entity* target, ecs::Entity* dropped)> onDrop;

    DropTarget();
    ~DropTarget() override;

    lang::Identifier type() const override { return TYPE; }

    const std::string& group() const { return m_group.get(); }
    void setGroup(const std::string& group) { m_group.set(group); }

private:
    lang::Property<std::string> m_group;
};

} // namespace dmma
