#pragma once

#include <ecs/System.h>
#include <ecs/TypeIdentifier.h>
#include <ecs/input/PointerEvent.h>
#include <lang/Ptr.h>
#include <vector>

namespace ecs {
class Entity;
}

namespace dmma {

class DropTarget;
class Droppable;

/// Carries out drag and drop: owns the drag root, the entity under which dragged entities hang by default,
/// knows every attached slot (dmma::DropTarget) and runs the structural steps that the droppables
/// (dmma::Droppable) queue, one step per droppable per frame, on ecs::System::UPDATE_LOGIC.
///
/// The drag root is an unnamed entity with an "ecs::CanvasLayout", made under the host's root by the first
/// logic pass (and again after clear()); no drag starts before it is attached.
///
/// A release drops the entity onto the slot under the pointer that is empty, of the droppable's group and
/// nearest the pointer (by the centre of its visual box; of equal ones, the first attached); then the entity
/// is given back (or let go, as the droppable's onDragCancel answers). Created by name as
/// "dmma::DroppableSystem". Main thread only.
class DroppableSystem : public ecs::System {
public:
    static inline const ecs::TypeIdentifier TYPE{"dmma::DroppableSystem"};

    /// No drag root yet; runs update on ecs::System::UPDATE_LOGIC.
    DroppableSystem();
    ~DroppableSystem() override;

    lang::Identifier type() const override { return TYPE; }

    /// A slot joins the slots too; every component joins the base's list.
    void add(ecs::Component* component) override;
    void remove(ecs::Component* component) override;

    /// Queues the start step of `droppable`'s drag, which moves its entity under its holder.
    /// @return false, queueing nothing, while the drag root is not attached or the droppable is disabled.
    bool startDrag(Droppable* droppable);
    /// The finger lifted at `event`: queues a drop onto the chosen slot, if any, then the return.
    void finishDrag(Droppable* droppable, const ecs::PointerEvent& event);
    /// Queues the step that gives the entity back to its home parent, or, when that has gone, lets it go.
    void cancelDrag(Droppable* droppable, const ecs::PointerEvent& event);
    /// Detaches the drag root, with whatever hangs under it, and drops it; the next update makes a new one.
    void clear();

    /// Makes the drag root when there is none, then runs the first pending step of each droppable.
    void update(float dt);

    /// The drag root, or null.
    ecs::Entity* dragRoot() const { return m_dragRoot.get(); }
    /// The slots, in the order they attached.
    const std::vector<DropTarget*>& targets() const { return m_targets; }

private:
    lang::Ptr<ecs::Entity> m_dragRoot;
    std::vector<DropTarget*> m_targets;
};

} // namespace dmma
