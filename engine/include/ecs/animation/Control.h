#pragma once

#include <ecs/animation/Clip.h>
#include <ecs/animation/Playback.h>
#include <functional>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>
#include <vector>

namespace ecs::animation {

class Interface;
class StateBase;
class TimelineBase;

/// One named action of an ecs::animation::Interface: its clips, its playback time and the playback
/// states it reserved for each target.
///
/// The interface creates and names controls (Interface::addAction), plays and stops them and advances their
/// time. A control played to its end reports the end once through onPlaybackEvent, when that is set, and
/// then waits at its end while it stays active: the callback may stop it, seek it back to 0 to play it
/// again, or leave it. Main thread only.
///
/// ```
/// Control* intro = animations.playAction("intro", PLAYBACK_TO_END);
/// intro->onPlaybackEvent = [](PlaybackEvent, Control* control) { control->seek(0.0f); }; // loops
/// ```
class Control : public lang::Object {
public:
    /// The playback states of a control.
    enum PlaybackState : int {
        NEW = 0,
        STOPPED = 1,
        PLAYING = 2,        ///< without an end
        PLAYING_TO_END = 3, ///< until its end, then reports it
        ENDED = 4,          ///< ended without a callback: the next update stops it
    };

    /// The states of one target, by the target's address.
    struct Target {
        const void* target = nullptr;
        std::vector<StateBase*> states;
    };

    /// Called when the control reaches its end, with PLAYBACK_END and the control.
    std::function<void(PlaybackEvent event, Control* control)> onPlaybackEvent;

    Control();
    /// Deletes the states it owns.
    ~Control() override;

    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& name() const { return m_name; }
    Interface* owner() const { return m_owner; }
    PlaybackState state() const { return m_state; }
    float speed() const { return m_speed; }
    float time() const { return m_time; }
    float end() const { return m_end; }
    /// The time at the last apply of the owning interface.
    float appliedTime() const { return m_appliedTime; }
    const std::vector<lang::Ptr<Clip>>& clips() const { return m_clips; }

    /// Adds `clip` (held). A control playing to an end that was its longest clip's end plays to the new
    /// longest end.
    void addClip(Clip* clip);
    /// The end of the longest clip, 0 without clips.
    float getLongestClipEnd() const;
    /// True when some clip has a timeline.
    bool hasTimelines() const;

    /// Sets the time; the owning interface then applies every target (APPLY_SEEK). A control playing to its
    /// end that is sought reports its end again when it gets there.
    void seek(float time);

    /// The state of `timeline` for `target`, made (put at time 0, owned by this control) when there is none.
    StateBase* reserveState(const void* target, TimelineBase* timeline);
    /// Deletes the state of `timeline` for `target`; a target must stop applying it first.
    void releaseState(const void* target, TimelineBase* timeline);
    /// Deletes every state.
    void releaseAllStates();
    /// The states of `target`, or null when it has none.
    const std::vector<StateBase*>* getStates(const void* target) const;

private:
    friend class Interface;

    Interface* m_owner = nullptr;
    PlaybackState m_state = NEW;
    float m_speed = 1.0f;
    float m_end = 0.0f;
    float m_time = 0.0f;
    float m_appliedTime = -12345678.0f;
    bool m_endReported = false;
    std::string m_name = "<action_name_not_set>";
    std::vector<lang::Ptr<Clip>> m_clips;
    std::vector<Target> m_states;
};

} // namespace ecs::animation
