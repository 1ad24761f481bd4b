#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <ecs/input/PointerEvent.h>
#include <functional>
#include <lang/Event.h>
#include <lang/Identifier.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <lang/WeakPtr.h>
#include <lang/optional.h>
#include <optional>
#include <string>

namespace ecs {
class Entity;
class Layer;
} // namespace ecs

namespace dmma {

class DroppableSystem;

/// Lets the user pick its entity up with a finger, carry it above everything else and drop it onto a slot
/// (a dmma::DropTarget of the same group).
///
/// It follows the pointer events of an ecs::Input on the same entity (an ecs::Clickable, say) on their way
/// down (ecs::Input::PREVIEW), so a tap still reaches the inputs below. A press arms it; once the pointer has
/// travelled more than 10 units it takes the pointer, moves its entity to the layer "dragdrop" and has
/// dmma::DroppableSystem move the entity under its holder; from then on the moves are its own. When the
/// finger lifts the system drops the entity onto the slot under the pointer, if any, and then puts it back
/// where it came from, on the layer it had. Every structural change runs as a step of the system's logic
/// pass, one step per frame, never inside pointer handling.
///
/// ```
/// auto* kart = static_cast<dmma::Droppable*>(icon->findComponent(dmma::Droppable::TYPE));
/// kart->onDragCancel = [](ecs::Entity*, ecs::Entity*) { return true; }; // put it back
/// ```
///
/// Properties: "targetgroup" (std::string, default empty): the group of slots that take this entity;
/// "holder" (std::string?, default absent): the name of the entity under which the dragged entity hangs
/// while carried, absent for the system's drag root. Joins "dmma::DroppableSystem". Created by name as
/// "dmma::Droppable". Main thread only.
class Droppable : public ecs::Component {
    ZELMAR_PROPERTY_TABLE(ecs::Component)
public:
    static inline const ecs::TypeIdentifier TYPE{"dmma::Droppable"};

    /// Entity event, delivered to the dragged entity when it is given back: (dragged entity, home parent or
    /// null, putBack). A handler may change putBack.
    static const lang::event::Event<void(ecs::Entity* dragged, ecs::Entity* home, bool& putBack)> CANCELED;

    /// The layer of a dragged entity.
    static const lang::Identifier& dragLayer();

    /// The pointer distance, in input units, beyond which a press becomes a drag.
    static constexpr float DRAG_THRESHOLD = 10.0f;

    /// The state of a gesture.
    enum DragState : int {
        IDLE = 0,
        PRESSED = 1,
        DRAGGING = 2,
    };

    /// Called once the dragged entity hangs under its holder, with (entity, home parent).
    std::function<void(ecs::Entity* dragged, ecs::Entity* home)> onDragStart;
    /// Asked when the entity is given back, with (entity, home parent or null): true puts it back under its
    /// home parent; false leaves it detached for the caller to deal with.
    std::function<bool(ecs::Entity* dragged, ecs::Entity* home)> onDragCancel;

    /// Enabled and idle; follows the preview events of its entity.
    Droppable();
    ~Droppable() override;

    lang::Identifier type() const override { return TYPE; }

    /// Gives the entity an ecs::Layer ("default") when it has none, so that there is a layer to switch.
    void onAttach() override;

    /// For good: empties the callbacks, discards the pending steps and queues no more. A gesture under way
    /// goes on following the pointer until the finger lifts; a new one starts no drag.
    void disable();
    bool enabled() const { return m_enabled; }

    /// The gesture: the handler of ecs::Input::PREVIEW and ecs::Input::PREVIEW_CONSUMED.
    void input(ecs::PointerEvent& event, bool inside);

    const std::string& targetGroup() const { return m_targetGroup.get(); }
    void setTargetGroup(const std::string& group) { m_targetGroup.set(group); }
    const lang::optional<std::string>& holder() const { return m_holder.get(); }
    void setHolder(const lang::optional<std::string>& holder) { m_holder.set(holder); }

    DragState dragState() const { return m_dragState; }
    /// The distance the pointer has moved since the press.
    float travelled() const { return m_travelled; }
    /// The pointer that owns the gesture; none while idle.
    const std::optional<std::int32_t>& pointerId() const { return m_pointerId; }
    /// The entity's parent when the drag started, or null when it has gone.
    lang::Ptr<ecs::Entity> homeParent() const { return m_homeParent.lock(); }
    /// The entity's layer when the drag started.
    const lang::Identifier& homeLayer() const { return m_homeLayer; }

    /// @name Steps
    /// The structural steps of a drag, queued by dmma::DroppableSystem and run by it one per frame.
    /// @{
    /// Appends `step`, unless the droppable is disabled.
    void queueStep(std::function<void()> step);
    /// Takes the first pending step off the list and runs it.
    /// @return false when there was none.
    bool runPendingStep();
    std::size_t pendingStepCount() const { return m_pendingSteps.size(); }
    /// @}

    /// Gives the entity's ecs::Layer back the layer it had when the drag started.
    void restoreLayer();

private:
    ecs::Layer* layer() const;
    DroppableSystem* system() const;
    /// Back to idle, with no pointer.
    void reset(ecs::PointerEvent& event);
    /// The press has gone beyond the threshold: takes the pointer and asks the system for a drag.
    void beginDrag(ecs::PointerEvent& event);

    lang::Property<std::string> m_targetGroup;
    lang::Property<lang::optional<std::string>> m_holder;
    std::deque<std::function<void()>> m_pendingSteps;
    bool m_enabled = true;
    DragState m_dragState = IDLE;
    float m_travelled = 0.0f;
    std::optional<std::int32_t> m_pointerId;
    lang::WeakPtr<ecs::Entity> m_homeParent;
    lang::Identifier m_homeLayer;
};

} // namespace dmma
