/*
 * Writes animated values into an entity's transform and sprite. startControl finds the timelines
 * filed under this target's name, reserves a state for each one that has a handler and groups the
 * states by usage in m_applyList. apply then brings the newest state of each group up to date and
 * passes it to the group's handler. The states belong to the control, so stopControl has to take
 * them out of the list before the control deletes them.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ecs/Entity.h>
#include <ecs/Sprite.h>
#include <ecs/animation/Control.h>
#include <ecs/animation/EntityTarget.h>
#include <ecs/animation/StateBase.h>
#include <ecs/animation/TimelineCurve.h>
#include <ecs/animation/TimelineDiscrete.h>
#include <lang/Log.h>
#include <math/Transform.h>

namespace ecs::animation {
namespace {

using FloatCurveState = TimelineCurve<float>::StateType;
using Float2CurveState = TimelineCurve<math::float2>::StateType;
using SpriteState = TimelineDiscrete<game::Sprite*>::StateType;

/// The state as the state class S that `usage` needs, or null after a WARNING when it is of another type.
template <class S>
S* stateForUsage(StateBase* state, const char* usage) {
    // The usage is a plain string that a timeline of another value type can carry too, so the type
    // is checked at run time.
    auto* typed = dynamic_cast<S*>(state);
    if (typed == nullptr) {
        lang::log::log("animation", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Usage '%s' of timeline type '%s' is not supported\n", usage, state->type().c_str());
    }
    return typed;
}

ecs::Sprite* firstSpriteOf(ecs::Entity* entity) {
    return static_cast<ecs::Sprite*>(entity->findComponent(ecs::Sprite::TYPE));
}

// Reads column `index` of the upper two rows: column 0 is the x axis of the transform, column 1
// its y axis.
math::float2 transformAxis(const math::Transform& transform, int index) {
    return {transform.matrix(0, index), transform.matrix(1, index)};
}

void setTransformAxis(math::Transform& transform, int index, const math::float2& axis) {
    transform.matrix(0, index) = axis.x;
    transform.matrix(1, index) = axis.y;
}

} // namespace

// The handler list is kept by pointer, so it must outlive this target. A null entity leaves the
// name empty until setEntity gives one.
EntityTarget::EntityTarget(ecs::Entity* entity, const std::vector<ApplyHandler>* handlers)
    : m_name(entity ? entity->name() : std::string()), m_entity(entity), m_handlers(handlers) {}

EntityTarget::~EntityTarget() = default;

// States already bound stay bound, and the new name counts from the next startControl. APPLY_END
// makes the handlers run even where no value has changed, so the new entity takes on the current
// values at once. With null, name and states stay, and the default handlers that write to an
// entity return early.
void EntityTarget::setEntity(ecs::Entity* entity) {
    if (entity == m_entity)
        return;
    m_entity = entity;
    if (entity) {
        m_name = entity->name();
        apply(APPLY_END);
    }
}

void EntityTarget::startControl(Control* control) {
    for (const lang::Ptr<Clip>& clip : control->clips()) {
        const std::vector<lang::Ptr<TimelineBase>>* timelines = clip->findTargetTimelines(m_name);
        if (timelines == nullptr)
            continue;
        for (const lang::Ptr<TimelineBase>& timeline : *timelines)
            addCallbackState(control, timeline.get());
    }
}

// The handler is looked up first, so that no state is reserved for a usage that nothing would
// apply.
void EntityTarget::addCallbackState(Control* control, TimelineBase* timeline) {
    const ApplyDelegate handler = findApplyHandler(timeline->usage());
    if (!handler) {
        lang::log::log("animation", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "EntityTarget::startControl( '%s' ) - No ApplyDelegate found for usage '%s'.",
                       control->name().c_str(), timeline->usage().c_str());
        return;
    }
    StateBase* state = control->reserveState(this, timeline);
    if (state == nullptr)
        return;
    // A group is known by the usage of its last state, which all states in it share.
    auto entry = std::find_if(m_applyList.begin(), m_applyList.end(), [&](const ApplyCallback& callback) {
        return !callback.states.empty() && callback.states.back()->usage() == timeline->usage();
    });
    if (entry == m_applyList.end())
        entry = m_applyList.insert(m_applyList.end(), ApplyCallback{handler, {}});
    // Taken over on every start, so a handler registered since the group was made replaces the
    // earlier one.
    entry->handler = handler;
    // reserveState returns the same state when an action is played again. Removing it before the
    // push avoids a duplicate and makes it the newest: with states a, b, restarting a gives b, a.
    entry->states.erase(std::remove(entry->states.begin(), entry->states.end(), state), entry->states.end());
    entry->states.push_back(state);
}

// The target's own handlers are searched first, so they override shared ones of the same usage.
EntityTarget::ApplyDelegate EntityTarget::findApplyHandler(const std::string& usage) {
    for (const ApplyHandler& own : m_ownHandlers) {
        if (own.usage == usage)
            return own.handler;
    }
    if (m_handlers) {
        for (const ApplyHandler& shared : *m_handlers) {
            if (shared.usage == usage)
                return shared.handler;
        }
    }
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                   "EntityTarget::findApplyHandler( '%s' ) - No apply handler found for usage '%s'.",
                   usage.c_str(), usage.c_str());
    return {};
}

// Only unbinds; the states stay with the control. If a group holds a, b and b is removed, a
// becomes the newest and is applied again.
void EntityTarget::stopControl(Control* control) {
    const std::vector<StateBase*>* states = control->getStates(this);
    if (states == nullptr)
        return;
    for (StateBase* state : *states) {
        for (std::size_t i = 0; i < m_applyList.size();) {
            std::vector<StateBase*>& list = m_applyList[i].states;
            list.erase(std::remove(list.begin(), list.end(), state), list.end());
            if (list.empty()) {
                // The last group moves into this slot, so `i` stays where it is and the moved
                // group is checked next.
                m_applyList[i] = std::move(m_applyList.back());
                m_applyList.pop_back();
            } else {
                ++i;
            }
        }
    }
}

// The state started last wins for its usage. Older states in a group are not updated while they
// are covered; they catch up with their control's time once they are the newest again.
void EntityTarget::apply(ApplyEvent event) {
    // A handler may not change the apply list, but index access keeps a mistake there from reading freed
    // memory.
    for (std::size_t i = 0; i < m_applyList.size(); ++i) {
        if (m_applyList[i].states.empty())
            continue;
        StateBase* newest = m_applyList[i].states.back();
        const ApplyDelegate handler = m_applyList[i].handler;
        // The update comes before the test because every event needs the value at the control's
        // present time. On APPLY_FRAME an unchanged value is not written again; the other events
        // call the handler regardless.
        const bool changed = newest->update();
        if (event != APPLY_FRAME || changed)
            handler(event, m_entity, newest);
    }
}

// Appends without clearing. If a usage is entered twice, findApplyHandler takes the first entry.
void EntityTarget::setupDefaultApplyHandlers(std::vector<ApplyHandler>& handlers) {
    handlers.push_back({"translation", &EntityTarget::handleApplyTranslation});
    handlers.push_back({"rotation", &EntityTarget::handleApplyRotation});
    handlers.push_back({"scale", &EntityTarget::handleApplyScale});
    handlers.push_back({"sprite", &EntityTarget::handleApplySprite});
    handlers.push_back({"alpha", &EntityTarget::handleApplyAlpha});
    handlers.push_back({"event", &EntityTarget::handleApplyEvent});
}

void EntityTarget::handleApplyTranslation(ApplyEvent, ecs::Entity* entity, StateBase* state) {
    if (entity == nullptr)
        return;
    const auto* typed = stateForUsage<Float2CurveState>(state, "translation");
    if (typed == nullptr)
        return;
    math::Transform transform = entity->getTransform();
    transform.setTranslation(typed->value());
    entity->setTransform(transform);
}

// Sets the angle, in radians, outright instead of adding it to the present rotation. The length of
// each axis and a mirrored orientation are kept.
void EntityTarget::handleApplyRotation(ApplyEvent, ecs::Entity* entity, StateBase* state) {
    if (entity == nullptr)
        return;
    const auto* typed = stateForUsage<FloatCurveState>(state, "rotation");
    if (typed == nullptr)
        return;
    math::Transform transform = entity->getTransform();
    const math::float2 x = transformAxis(transform, 0);
    const math::float2 y = transformAxis(transform, 1);
    // The sign of the determinant shows mirroring. With x = (2, 0) and y = (0, -3) it is -6, so
    // mirror is -1; an angle of 0 then gives back (2, 0) and (0, -3).
    const float mirror = x.x * y.y - x.y * y.x < 0.0f ? -1.0f : 1.0f;
    const float angle = typed->value();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    setTransformAxis(transform, 0, math::float2(c, s) * math::length(x));
    setTransformAxis(transform, 1, math::float2(-s, c) * (math::length(y) * mirror));
    entity->setTransform(transform);
}

void EntityTarget::handleApplyScale(ApplyEvent, ecs::Entity* entity, StateBase* state) {
    if (entity == nullptr)
        return;
    const auto* typed = stateForUsage<Float2CurveState>(state, "scale");
    if (typed == nullptr)
        return;
    math::Transform transform = entity->getTransform();
    // Normalized first, so that the new factor replaces the old length instead of multiplying it:
    // an axis of length 2 with a value of 3 ends at length 3, not 6.
    math::float2 x = math::normalize0(transformAxis(transform, 0));
    math::float2 y = math::normalize0(transformAxis(transform, 1));
    // An axis scaled to 0 has lost its direction: it takes it back from the other axis, so that a scale
    // that starts at 0 can grow.
    const math::float2 none;
    if (x == none && y == none) {
        x = {1.0f, 0.0f};
        y = {0.0f, 1.0f};
    } else if (x == none) {
        // A quarter turn of y that leaves the pair unmirrored: y = (0, 1) gives x = (1, 0). The
        // branch below does the reverse, turning x = (1, 0) into y = (0, 1).
        x = {y.y, -y.x};
    } else if (y == none) {
        y = {-x.y, x.x};
    }
    setTransformAxis(transform, 0, x * typed->value().x);
    setTransformAxis(transform, 1, y * typed->value().y);
    entity->setTransform(transform);
}

void EntityTarget::handleApplySprite(ApplyEvent, ecs::Entity* entity, StateBase* state) {
    if (entity == nullptr)
        return;
    auto* typed = dynamic_cast<SpriteState*>(state);
    if (typed == nullptr) {
        lang::log::log("animation", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Usage 'sprite' of timeline type '%s' is no longer supported\n",
                       state->type().c_str());
        return;
    }
    // An entity without a sprite component is passed over silently.
    if (ecs::Sprite* sprite = firstSpriteOf(entity))
        sprite->setSprite(typed->value());
}

void EntityTarget::handleApplyAlpha(ApplyEvent, ecs::Entity* entity, StateBase* state) {
    if (entity == nullptr)
        return;
    const auto* typed = stateForUsage<FloatCurveState>(state, "alpha");
    if (typed == nullptr)
        return;
    ecs::Sprite* sprite = firstSpriteOf(entity);
    if (sprite == nullptr)
        return;
    // Limited to 0 to 1 and then truncated, not rounded: 0.5 gives 127.5 and so 127. A NaN fails
    // both comparisons and gives 0.
    const float alpha = typed->value();
    std::uint32_t byte = 0;
    if (alpha >= 1.0f)
        byte = 255;
    else if (alpha > 0.0f)
        byte = static_cast<std::uint32_t>(alpha * 255.0f);
    // Alpha is the top byte of the colour and the lower 24 bits are kept: 0.5 over 0xFF112233
    // gives 0x7F112233.
    sprite->setColor((byte << 24) | (sprite->color() & 0x00FFFFFFu));
}

void EntityTarget::handleApplyEvent(ApplyEvent, ecs::Entity*, StateBase* state) {
    // A keyframe value read from a file is data: it is never called.
    const Control* control = state ? state->control() : nullptr;
    lang::log::log("animation", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                   "EntityTarget::handleApplyEvent() - Usage 'event' of action '%s' is not applied.\n",
                   control ? control->name().c_str() : "");
}

} // namespace ecs::animation
