#pragma once

#include <ecs/animation/Clip.h>
#include <ecs/animation/Control.h>
#include <ecs/animation/Playback.h>
#include <ecs/animation/Target.h>
#include <lang/Ptr.h>
#include <string>
#include <vector>

namespace ecs::animation {

/// Plays named actions on a set of targets: each action is a control with its clips; playing one makes it
/// active, every frame's update advances the active controls and apply writes what changed into the
/// targets. Of several controls that animate one usage of a target, the one started last writes.
///
/// An action without timelines has length 0: played in either mode, it reports its end at the first
/// update. Owned by its component (ecs::Animation), main thread only.
///
/// ```
/// ecs::animation::Interface animations;
/// animations.addAction("intro", clip.get());
/// animations.addTarget(new EntityTarget(kart, &handlers));
/// Control* intro = animations.playAction("intro", PLAYBACK_TO_END);
/// animations.update(dt);           // once per frame
/// animations.apply(APPLY_FRAME);
/// ```
class Interface {
public:
    Interface();
    /// Lets go of the active controls, the targets (which stop applying their states) and the actions;
    /// controls held elsewhere lose their owner.
    ~Interface();

    Interface(const Interface&) = delete;
    Interface& operator=(const Interface&) = delete;

    /// The action `name`, made and named when there is none, with `clip` (when not null) as its only clip.
    Control* addAction(const std::string& name, Clip* clip);
    Control* findAction(const std::string& name) const;
    Control* findActiveControl(const std::string& name) const;
    /// Plays the action `name` from time 0 on every target: to the end of its longest clip with
    /// PLAYBACK_TO_END, without an end otherwise. An action already active restarts, keeping its states.
    /// @return its control, or null (nothing changes) when there is no action of that name.
    Control* playAction(const std::string& name, PlaybackMode mode);
    /// Makes `control` inactive and releases its states; the targets write what the other active controls
    /// hold. Nothing for a control that is not active.
    void stopControl(Control* control);
    /// Advances every active control by `dt` times its speed, reports the ends reached and stops the
    /// controls that ended without a callback at the previous update.
    void update(float dt);
    /// Every target writes its values for `event`; the active controls' applied times become their times.
    void apply(ApplyEvent event);
    /// For a control at its end: applies the targets when they lag behind, then calls its playback callback
    /// or, without one, marks it to be stopped at the next update.
    void invokeEventPlaybackEnd(Control* control);

    /// Adds `target` (held) and starts the active controls on it; null or present: nothing.
    void addTarget(Target* target);
    /// Lets `target` leave: each active control's values are written (APPLY_LEAVE) and its states dropped.
    void removeTarget(Target* target);
    void removeAllTargets();
    Target* findTarget(const std::string& name) const;

    const std::vector<lang::Ptr<Control>>& actions() const { return m_actions; }
    const std::vector<lang::Ptr<Target>>& targets() const { return m_targets; }
    const std::vector<lang::Ptr<Control>>& activeControls() const { return m_active; }

private:
    void advance(Control& control, float step);

    std::vector<lang::Ptr<Control>> m_actions;
    std::vector<lang::Ptr<Target>> m_targets;
    std::vector<lang::Ptr<Control>> m_active;
};

} // namespace ecs::animation
