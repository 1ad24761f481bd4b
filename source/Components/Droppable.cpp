/*
 * Turns the preview events of one pointer into a drag gesture, going from IDLE through PRESSED to
 * DRAGGING. Pointer handling moves the entity and switches its layer directly, but leaves changes
 * of parent to DroppableSystem, which queues them here as steps and runs them from its logic pass.
 * The home parent and layer recorded when a drag begins are what the later steps use to put the
 * entity back.
 */
#include "Components/Droppable.h"

#include "Components/DroppableSystem.h"
#include "Components/Registration.h"

#include <cmath>
#include <ecs/Entity.h>
#include <ecs/Layer.h>
#include <math/Transform.h>
#include <math/float2.h>

namespace dmma {

const lang::event::Event<void(ecs::Entity*, ecs::Entity*, bool&)> Droppable::CANCELED;

const lang::Identifier& Droppable::dragLayer() {
    static const lang::Identifier layer("dragdrop");
    return layer;
}

Droppable::Droppable() {
    registerTypes();
    registerProperty("targetgroup", m_targetGroup);
    registerProperty("holder", m_holder);
    registerToSystem(DroppableSystem::TYPE);
    registerHandler(ecs::Input::PREVIEW, {this, &Droppable::input});
    // Both preview variants share one handler, so a gesture also sees events that another input
    // has consumed and can end on them.
    registerHandler(ecs::Input::PREVIEW_CONSUMED, {this, &Droppable::input});
}

Droppable::~Droppable() = default;

void Droppable::onAttach() {
    ecs::Entity* entity = getEntity();
    if (entity && !layer()) {
        entity->addComponent(new ecs::Layer(lang::Identifier("default")));
    }
}

void Droppable::disable() {
    onDragStart = nullptr;
    onDragCancel = nullptr;
    m_pendingSteps.clear();
    m_enabled = false;
}

void Droppable::queueStep(std::function<void()> step) {
    if (m_enabled) {
        m_pendingSteps.push_back(std::move(step));
    }
}

bool Droppable::runPendingStep() {
    if (m_pendingSteps.empty()) {
        return false;
    }
    // Off the list first: the step's callbacks may disable this droppable, which empties the list.
    const std::function<void()> step = std::move(m_pendingSteps.front());
    m_pendingSteps.pop_front();
    step();
    return true;
}

void Droppable::restoreLayer() {
    if (ecs::Layer* found = layer()) {
        found->setLayer(m_homeLayer);
    }
}

ecs::Layer* Droppable::layer() const {
    ecs::Entity* entity = getEntity();
    return entity ? static_cast<ecs::Layer*>(entity->findComponent(ecs::Layer::TYPE)) : nullptr;
}

DroppableSystem* Droppable::system() const {
    const auto joined = systems().find(DroppableSystem::TYPE);
    return joined == systems().end() ? nullptr : static_cast<DroppableSystem*>(joined->second);
}

void Droppable::reset(ecs::PointerEvent& event) {
    event.capture = false;
    m_dragState = IDLE;
    m_pointerId.reset();
}

void Droppable::input(ecs::PointerEvent& event, bool) {
    // Once a press has recorded its pointer, other fingers are ignored until reset() clears the
    // id.
    if (m_pointerId && *m_pointerId != event.pointerId) {
        return;
    }
    switch (m_dragState) {
    case IDLE:
        if (event.phase == ecs::PointerEvent::DOWN && !event.consumed) {
            m_dragState = PRESSED;
            m_travelled = 0.0f;
            m_pointerId = event.pointerId;
        }
        break;
    case PRESSED:
        // Anything but an unconsumed move disarms the press. A lift ends here without being marked
        // consumed, which lets a tap travel on.
        if (event.phase != ecs::PointerEvent::MOVE || event.consumed) {
            reset(event);
            break;
        }
        {
            // Widening to 64 bits first keeps the squares of large deltas from overflowing 32-bit
            // arithmetic.
            const std::int64_t dx = event.dx;
            const std::int64_t dy = event.dy;
            // This sums the path, not the distance from the press: moves of (6, 0) and (-6, 0)
            // total 12 and start a drag, although the pointer is back where it began.
            m_travelled += static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        }
        if (m_travelled > DRAG_THRESHOLD) {
            beginDrag(event);
        }
        break;
    case DRAGGING: {
        DroppableSystem* owner = system();
        if (event.consumed) {
            if (owner) {
                owner->cancelDrag(this, event);
            }
            reset(event);
        } else if (event.phase == ecs::PointerEvent::MOVE) {
            if (ecs::Entity* entity = getEntity()) {
                const math::float2 at = entity->getTransform().getTranslation();
                entity->setTranslation(math::float2(at.x + static_cast<float>(event.dx),
                                                    at.y + static_cast<float>(event.dy)));
            }
            event.consumed = true;
        } else {
            if (owner) {
                owner->finishDrag(this, event);
            }
            reset(event);
            event.consumed = true;
        }
        break;
    }
    }
}

// The home parent and layer are recorded before the system is asked, because cancelDrag() and
// restoreLayer() read them later. If the drag is refused, the capture is released and the layer
// switched back.
void Droppable::beginDrag(ecs::PointerEvent& event) {
    ecs::Entity* entity = getEntity();
    m_dragState = DRAGGING;
    event.capture = true;
    m_homeParent = entity ? entity->parent() : nullptr;
    ecs::Layer* found = layer();
    if (found) {
        m_homeLayer = found->layer();
        found->setLayer(dragLayer());
    }
    DroppableSystem* owner = system();
    if (entity && owner && owner->startDrag(this)) {
        event.consumed = true;
        // The entity jumps to the pointer once; later moves only add their deltas to this
        // position.
        entity->setTranslation(math::float2(static_cast<float>(event.x), static_cast<float>(event.y)));
        return;
    }
    reset(event);
    if (found) {
        found->setLayer(m_homeLayer);
    }
}

} // namespace dmma
