/*
 * Carries out the tree changes of drag and drop in the logic pass instead of during pointer
 * handling. Droppable calls startDrag, then finishDrag or cancelDrag, and each of these only
 * queues steps on the droppable; update() later runs one step per droppable. Because time passes
 * in between, the steps hold entities weakly and lock them again when they run. Slots are tracked
 * in m_targets as they join and leave, and finishDrag searches that list.
 */
#include "Components/DroppableSystem.h"

#include "Components/DropTarget.h"
#include "Components/Droppable.h"
#include "Components/Registration.h"

#include <algorithm>
#include <ecs/Entity.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/Host.h>
#include <ecs/layout/CanvasLayout.h>
#include <lang/Log.h>
#include <lang/WeakPtr.h>
#include <math/OBB2D.h>
#include <math/float2.h>
#include <string>

namespace dmma {
namespace {

/// The squared distance from the centre of `box` to `point`.
float squaredDistance(const math::OBB2D& box, const math::float2& point) {
    // The centre is read from the translation column of the box's transform. Squared distances
    // order the same way as distances, so no root is needed.
    const float dx = box.getTransform()(0, 2) - point.x;
    const float dy = box.getTransform()(1, 2) - point.y;
    return dx * dx + dy * dy;
}

} // namespace

DroppableSystem::DroppableSystem() {
    registerTypes();
    registerHandler(UPDATE_LOGIC, {this, &DroppableSystem::update});
}

DroppableSystem::~DroppableSystem() = default;

void DroppableSystem::add(ecs::Component* component) {
    if (component->type() == DropTarget::TYPE) {
        m_targets.push_back(static_cast<DropTarget*>(component));
    }
    System::add(component);
}

void DroppableSystem::remove(ecs::Component* component) {
    if (component->type() == DropTarget::TYPE) {
        // The list holds raw pointers, so a slot has to be taken out when it leaves, or finishDrag
        // would call through a stale one.
        m_targets.erase(std::remove(m_targets.begin(), m_targets.end(), component), m_targets.end());
    }
    System::remove(component);
}

bool DroppableSystem::startDrag(Droppable* droppable) {
    if (!m_dragRoot || !m_dragRoot->isAttached() || !droppable->enabled()) {
        return false;
    }
    const lang::WeakPtr<ecs::Entity> entity = droppable->getEntity();
    const lang::WeakPtr<ecs::Entity> dragRoot = m_dragRoot;
    // The parent is noted now because the step detaches the entity before onDragStart is told
    // where it came from.
    const lang::WeakPtr<ecs::Entity> parent = droppable->getEntity()->parent();
    const lang::WeakPtr<DroppableSystem> system = this;
    droppable->queueStep([entity, dragRoot, parent, system, droppable] {
        const lang::Ptr<ecs::Entity> dragged = entity.lock();
        if (!dragged) {
            return;
        }
        dragged->detachFromParent();
        lang::Ptr<ecs::Entity> holder;
        // A holder name is looked up from the host's root when the step runs, not when the drag
        // starts. If no entity has that name, the system's current drag root takes its place.
        if (const lang::optional<std::string>& name = droppable->holder()) {
            if (ecs::Entity* root = ecs::host::getEntityRoot()) {
                holder = root->findEntityByName(*name);
            }
            if (!holder) {
                const lang::Ptr<DroppableSystem> owner = system.lock();
                holder = owner ? owner->dragRoot() : nullptr;
            }
        } else {
            holder = dragRoot.lock();
        }
        // Without any holder the entity stays detached, yet onDragStart is still called.
        if (holder) {
            holder->addChild(dragged.get());
        }
        if (droppable->onDragStart) {
            droppable->onDragStart(dragged.get(), parent.lock().get());
        }
    });
    return true;
}

void DroppableSystem::finishDrag(Droppable* droppable, const ecs::PointerEvent& event) {
    const math::float2 point(static_cast<float>(event.x), static_cast<float>(event.y));
    DropTarget* chosen = nullptr;
    float chosenDistance = 0.0f;
    for (DropTarget* target : m_targets) {
        ecs::Entity* slot = target->getEntity();
        if (!slot) {
            continue;
        }
        math::OBB2D box;
        bool found = false;
        // `found` starts false, so a slot whose entity gives no visual box is skipped.
        slot->call(ecs::GraphicsSystem::GET_VISUAL_OBB2D, &box, &found);
        if (!found || !box.overlaps(point) || target->group() != droppable->targetGroup() ||
            slot->firstChild() != nullptr || !droppable->enabled()) {
            continue;
        }
        // Of overlapping slots, the one nearest the finger takes the entity; the first attached of equals.
        const float distance = squaredDistance(box, point);
        // The strict comparison keeps the earlier slot on a tie: with squared distances 25, 9 and
        // 9, the second slot wins and the third does not replace it.
        if (!chosen || distance < chosenDistance) {
            chosen = target;
            chosenDistance = distance;
        }
    }
    if (chosen) {
        const lang::WeakPtr<ecs::Entity> entity = droppable->getEntity();
        const lang::WeakPtr<DropTarget> target = chosen;
        droppable->queueStep([entity, target, droppable] {
            const lang::Ptr<ecs::Entity> dropped = entity.lock();
            const lang::Ptr<DropTarget> slot = target.lock();
            const lang::Ptr<ecs::Entity> slotEntity = slot ? slot->getEntity() : nullptr;
            // Either side may have gone since the release; the entity then stays where it is, and
            // the return step queued behind this one still follows.
            if (!dropped || !slotEntity) {
                return;
            }
            dropped->detachFromParent();
            slotEntity->addChild(dropped.get());
            droppable->restoreLayer();
            slotEntity->call(DropTarget::DROPPED, dropped.get());
            if (slot->onDrop) {
                slot->onDrop(slotEntity.get(), dropped.get());
            }
        });
    }
    // The return is queued with or without a drop. After a drop it runs in the next logic pass and
    // takes the entity out of the slot again, unless a drop callback disabled the droppable, which
    // discards this step.
    cancelDrag(droppable, event);
}

void DroppableSystem::cancelDrag(Droppable* droppable, const ecs::PointerEvent&) {
    if (!droppable->enabled()) {
        return;
    }
    const lang::WeakPtr<ecs::Entity> entity = droppable->getEntity();
    if (const lang::Ptr<ecs::Entity> recorded = droppable->homeParent()) {
        const lang::WeakPtr<ecs::Entity> parent = recorded;
        droppable->queueStep([entity, parent, droppable] {
            const lang::Ptr<ecs::Entity> dragged = entity.lock();
            if (!dragged) {
                return;
            }
            // The home parent existed when the step was queued but may be gone by now. The
            // callbacks then receive null and the entity is left detached, whatever putBack says.
            const lang::Ptr<ecs::Entity> home = parent.lock();
            dragged->detachFromParent();
            bool putBack = true;
            if (droppable->onDragCancel) {
                putBack = droppable->onDragCancel(dragged.get(), home.get());
            }
            // The answer of onDragCancel is the starting value that CANCELED handlers see, and
            // they may change it through the reference, so the event has the last word.
            dragged->call(Droppable::CANCELED, dragged.get(), home.get(), putBack);
            if (putBack && home) {
                home->addChild(dragged.get());
                droppable->restoreLayer();
            }
        });
        return;
    }
    droppable->queueStep([entity, droppable] {
        lang::log::log("Droppable", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                       "Drag/drop canceled, but parent is gone");
        const lang::Ptr<ecs::Entity> dragged = entity.lock();
        if (!dragged) {
            return;
        }
        if (droppable->onDragCancel) {
            droppable->onDragCancel(dragged.get(), nullptr);
        }
        bool putBack = true;
        // With no home to return to, putBack is not read afterwards. Here the callbacks run while
        // the entity still hangs where it was, and it is detached last.
        dragged->call(Droppable::CANCELED, dragged.get(), static_cast<ecs::Entity*>(nullptr), putBack);
        dragged->detachFromParent();
    });
}

void DroppableSystem::clear() {
    if (m_dragRoot) {
        m_dragRoot->detachFromParent();
        m_dragRoot = nullptr;
    }
}

void DroppableSystem::update(float) {
    if (!m_dragRoot) {
        // While the host has no root entity, nothing is made and the next pass tries again.
        if (ecs::Entity* root = ecs::host::getEntityRoot()) {
            m_dragRoot = new ecs::Entity("");
            root->addChild(m_dragRoot.get());
            m_dragRoot->addComponent(ecs::CanvasLayout::TYPE);
        }
    }
    // A copy: the steps' callbacks may make droppables join or leave.
    const std::vector<lang::Ptr<ecs::Component>> joined = components();
    for (const lang::Ptr<ecs::Component>& component : joined) {
        if (component->type() == Droppable::TYPE) {
            // One step per pass keeps the stages in separate frames: if start, drop and return are
            // all waiting, they take three passes.
            static_cast<Droppable*>(component.get())->runPendingStep();
        }
    }
}

} // namespace dmma
