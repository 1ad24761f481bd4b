#pragma once

#include <ecs/animation/Playback.h>
#include <ecs/animation/Target.h>
#include <lang/FastDelegate.h>
#include <string>
#include <vector>

namespace ecs {
class Entity;
}

namespace ecs::animation {

class StateBase;
class TimelineBase;

/// Animates one entity of the scene, found by its name: for each usage of the timelines that play on it,
/// the newest state (of the control started last) is handed to the usage's apply handler, which writes
/// the value into the entity.
///
/// The default handlers (setupDefaultApplyHandlers) write absolute values:
/// - "translation" (a "CurveFloat2"): the x and y translation of the local transform, z kept;
/// - "rotation" (a "CurveFloat", radians): the rotation of the local transform, the lengths of its axes
///   (its scale) and a mirroring kept;
/// - "scale" (a "CurveFloat2"): the lengths of the two local axes, their directions kept (an axis of
///   length 0 takes its direction from the other one, or from the unrotated axes);
/// - "sprite" (a "DiscreteSprite"): the shown sprite of the entity's first ecs::Sprite;
/// - "alpha" (a "CurveFloat", 0 to 1): the alpha byte of the first ecs::Sprite's "color", RGB kept;
/// - "event": read but never applied; each apply logs a WARNING naming the action.
/// A handler given a timeline of another type logs a WARNING under the tag "animation" and writes nothing;
/// an entity without ecs::Sprite ignores "sprite" and "alpha"; with no bound entity nothing is written.
///
/// The handler table belongs to whoever made the target (the animation component) and must outlive it.
/// Main thread only.
class EntityTarget : public Target {
public:
    /// Writes the state's value into the entity.
    using ApplyDelegate = lang::FastDelegate<void(ApplyEvent event, ecs::Entity* entity, StateBase* state)>;

    /// The handler of one usage.
    struct ApplyHandler {
        std::string usage;
        ApplyDelegate handler;
    };

    /// The states of one usage, newest last, and its handler.
    struct ApplyCallback {
        ApplyDelegate handler;
        std::vector<StateBase*> states;
    };

    /// Bound to `entity` (may be null) and named after it.
    EntityTarget(ecs::Entity* entity, const std::vector<ApplyHandler>* handlers);
    ~EntityTarget() override;

    /// Binds `entity` when it differs from the bound one; a new entity gives its name and receives every
    /// value at once (APPLY_END).
    void setEntity(ecs::Entity* entity);
    ecs::Entity* entity() const { return m_entity; }

    const std::string& name() const override { return m_name; }
    /// Takes a state of every timeline that the control's clips hold for this target's name.
    void startControl(Control* control) override;
    /// Drops the states of `control` from the usages.
    void stopControl(Control* control) override;
    /// Hands each usage's newest state to its handler: for APPLY_FRAME only when the state changed on
    /// stepping to its control's time, for the other events always.
    void apply(ApplyEvent event) override;

    /// Makes the state of `control` for `timeline` the newest of its usage. A usage without a handler logs
    /// a WARNING and is not played on this target.
    void addCallbackState(Control* control, TimelineBase* timeline);
    /// The handler of `usage`, from the target's own handlers and then the shared table; an empty delegate
    /// (and a WARNING) when none has it.
    ApplyDelegate findApplyHandler(const std::string& usage);

    /// Handlers searched before the shared table.
    void addApplyHandler(const ApplyHandler& handler) { m_ownHandlers.push_back(handler); }
    const std::vector<ApplyCallback>& applyCallbacks() const { return m_applyList; }

    /// Appends the six default handlers, in the order "translation", "rotation", "scale", "sprite",
    /// "alpha", "event".
    static void setupDefaultApplyHandlers(std::vector<ApplyHandler>& handlers);

    static void handleApplyTranslation(ApplyEvent event, ecs::Entity* entity, StateBase* state);
    static void handleApplyRotation(ApplyEvent event, ecs::Entity* entity, StateBase* state);
    static void handleApplyScale(ApplyEvent event, ecs::Entity* entity, StateBase* state);
    static void handleApplySprite(ApplyEvent event, ecs::Entity* entity, StateBase* state);
    static void handleApplyAlpha(ApplyEvent event, ecs::Entity* entity, StateBase* state);
    static void handleApplyEvent(ApplyEvent event, ecs::Entity* entity, StateBase* state);

private:
    std::string m_name;
    ecs::Entity* m_entity = nullptr;
    std::vector<ApplyCallback> m_applyList;
    std::vector<ApplyHandler> m_ownHandlers;
    const std::vector<ApplyHandler>* m_handlers;
};

} // namespace ecs::animation
