/*
 * Holds the named actions, the targets and the controls now active, and moves them through time.
 * playAction makes a control active and binds it to the targets, update advances its time, and
 * apply lets the targets take over the result. A control that reaches its end calls its callback
 * or, without one, is marked ENDED for a later update to stop. Target handlers and callbacks can
 * call back into these lists, so loops that reach them go by index or over a copy, and objects in
 * use are held by a local Ptr.
 */
#include <algorithm>
#include <ecs/animation/Interface.h>
#include <lang/Log.h>

namespace ecs::animation {
namespace {

// The result points into the list and is good only until the list changes.
template <class T>
lang::Ptr<T>* findHeldIn(std::vector<lang::Ptr<T>>& list, const T* object) {
    auto found = std::find_if(list.begin(), list.end(),
                              [&](const lang::Ptr<T>& held) { return held.get() == object; });
    return found == list.end() ? nullptr : &*found;
}

/// Puts the last element in the place of `element` and shrinks the list by one.
template <class T>
void removeBySwap(std::vector<lang::Ptr<T>>& list, lang::Ptr<T>* element) {
    // Without this test the last element would be moved onto itself.
    if (element != &list.back())
        *element = std::move(list.back());
    list.pop_back();
}

} // namespace

Interface::Interface() = default;

Interface::~Interface() {
    // Targets held elsewhere must not keep states that the controls are about to delete.
    for (const lang::Ptr<Target>& target : m_targets) {
        for (const lang::Ptr<Control>& control : m_active)
            target->stopControl(control.get());
    }
    // An action held elsewhere can outlive this object; with no owner, its seek only sets the
    // time.
    for (const lang::Ptr<Control>& action : m_actions)
        action->m_owner = nullptr;
    m_active.clear();
    m_targets.clear();
    m_actions.clear();
}

// An action that already has this name is reused, so pointers to it stay good while its clips are
// replaced. A null clip leaves it without clips.
Control* Interface::addAction(const std::string& name, Clip* clip) {
    Control* control = findAction(name);
    if (control == nullptr) {
        control = new Control;
        control->m_name = name;
        control->m_owner = this;
        m_actions.emplace_back(control);
    }
    control->m_clips.clear();
    if (clip)
        control->addClip(clip);
    return control;
}

Control* Interface::findAction(const std::string& name) const {
    for (const lang::Ptr<Control>& action : m_actions) {
        if (action->name() == name)
            return action.get();
    }
    return nullptr;
}

Control* Interface::findActiveControl(const std::string& name) const {
    for (const lang::Ptr<Control>& active : m_active) {
        if (active->name() == name)
            return active.get();
    }
    return nullptr;
}

// Returns null for an unknown name. An action that is already active starts over instead of
// entering the list a second time.
Control* Interface::playAction(const std::string& name, PlaybackMode mode) {
    Control* control = findActiveControl(name);
    if (control == nullptr) {
        control = findAction(name);
        if (control == nullptr)
            return nullptr;
        m_active.emplace_back(control);
    }
    const lang::Ptr<Control> playing = control;
    // The seek below already applies to the targets, and during it the control counts as stopped;
    // the playing state is set afterwards.
    control->m_state = Control::STOPPED;
    control->seek(0.0f);
    // An action with nothing to play has length 0 in either mode, so whoever waits for its end hears of it.
    if (mode == PLAYBACK_TO_END || !control->hasTimelines()) {
        control->m_end = control->getLongestClipEnd();
        control->m_state = Control::PLAYING_TO_END;
    } else {
        control->m_state = Control::PLAYING;
    }
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        const lang::Ptr<Target> target = m_targets[i];
        // The seek came before these states were bound, so APPLY_START is what brings their first
        // values to the target.
        target->startControl(control);
        target->apply(APPLY_START);
    }
    return control;
}

// The order matters: the targets must let go of the states before releaseAllStates deletes them.
// The seek in between also applies every target again, so an older action that this one covered
// shows its values once more.
void Interface::stopControl(Control* control) {
    lang::Ptr<Control>* active = findHeldIn(m_active, control);
    if (active == nullptr)
        return;
    const lang::Ptr<Control> stopped = control;
    removeBySwap(m_active, active);
    for (std::size_t i = 0; i < m_targets.size(); ++i)
        m_targets[i]->stopControl(control);
    control->m_state = Control::STOPPED;
    control->seek(0.0f);
    control->releaseAllStates();
}

void Interface::update(float dt) {
    for (std::size_t i = 0; i < m_active.size(); ++i) {
        const lang::Ptr<Control> control = m_active[i];
        // The control's speed scales the frame time: 0.1 at speed 2 advances it by 0.2.
        const float step = dt * control->m_speed;
        switch (control->m_state) {
        case Control::NEW:
            lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Animation::Update() - Uninitialized control found active.");
            break;
        case Control::STOPPED:
            break;
        case Control::PLAYING:
            control->m_time += step;
            break;
        case Control::PLAYING_TO_END:
            advance(*control, step);
            break;
        // The control stayed active after its end, which kept its last values applied until this
        // update.
        case Control::ENDED:
            stopControl(control.get());
            break;
        }
    }
}

// Moves the time towards m_end from either side. From 1.9 with an end of 2, a step of 0.25 is more
// than the remaining 0.1, so the time becomes 2 and the end is reported. From 3 the same step
// gives 2.75.
void Interface::advance(Control& control, float step) {
    const float remaining = control.m_end - control.m_time;
    if (remaining > 0.0f) {
        if (step >= remaining) {
            // Assigned, not added up, because invokeEventPlaybackEnd compares the two for exact
            // equality.
            control.m_time = control.m_end;
            invokeEventPlaybackEnd(&control);
        } else {
            control.m_time += step;
        }
    } else if (remaining < 0.0f) {
        if (step >= -remaining) {
            control.m_time = control.m_end;
            invokeEventPlaybackEnd(&control);
        } else {
            control.m_time -= step;
        }
    } else if (!control.m_endReported) {
        // Started (or sought) at its end: a control of length 0 ends at its first update.
        invokeEventPlaybackEnd(&control);
    }
}

void Interface::apply(ApplyEvent event) {
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        const lang::Ptr<Target> target = m_targets[i];
        target->apply(event);
    }
    // Remembers which time the targets have been given, so that invokeEventPlaybackEnd can tell
    // whether the end still has to be applied.
    for (const lang::Ptr<Control>& control : m_active)
        control->m_appliedTime = control->m_time;
}

void Interface::invokeEventPlaybackEnd(Control* control) {
    if (control->m_time != control->m_end)
        return;
    const lang::Ptr<Control> ending = control;
    if (control->m_appliedTime != control->m_end)
        apply(APPLY_END);
    // Set before the callback runs: a seek made in the callback clears it, and setting it
    // afterwards would undo that.
    control->m_endReported = true;
    if (control->onPlaybackEvent) {
        // A copy: the callback may replace itself.
        const auto callback = control->onPlaybackEvent;
        callback(PLAYBACK_END, control);
    } else {
        // Only a control without a callback ends by itself. With one, the state is left as it is
        // and the callback decides what follows.
        control->m_state = Control::ENDED;
    }
}

void Interface::addTarget(Target* target) {
    if (target == nullptr || findHeldIn(m_targets, target))
        return;
    const lang::Ptr<Target> added = target;
    m_targets.push_back(added);
    // A target that joins late is bound to the controls in the order of the active list, so for a
    // shared usage the later control wins.
    for (std::size_t i = 0; i < m_active.size(); ++i) {
        const lang::Ptr<Control> control = m_active[i];
        target->startControl(control.get());
        target->apply(APPLY_START);
    }
}

void Interface::removeTarget(Target* target) {
    lang::Ptr<Target>* held = findHeldIn(m_targets, target);
    if (held == nullptr)
        return;
    const lang::Ptr<Target> leaving = target;
    for (std::size_t i = 0; i < m_active.size(); ++i) {
        // APPLY_LEAVE has to come before stopControl, while the target still has this control's
        // states to pass to its handlers.
        target->apply(APPLY_LEAVE);
        target->stopControl(m_active[i].get());
    }
    // Searched again because a handler may have changed m_targets, which would leave the earlier
    // pointer invalid.
    held = findHeldIn(m_targets, target);
    if (held)
        removeBySwap(m_targets, held);
}

void Interface::removeAllTargets() {
    // The copy keeps the targets alive and the loop steady if a handler changes m_targets.
    const std::vector<lang::Ptr<Target>> leaving = m_targets;
    for (const lang::Ptr<Target>& target : leaving) {
        for (std::size_t i = 0; i < m_active.size(); ++i) {
            target->apply(APPLY_LEAVE);
            target->stopControl(m_active[i].get());
        }
    }
    m_targets.clear();
}

Target* Interface::findTarget(const std::string& name) const {
    for (const lang::Ptr<Target>& target : m_targets) {
        if (target->name() == name)
            return target.get();
    }
    return nullptr;
}

} // namespace ecs::animation
