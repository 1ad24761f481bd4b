/*
 * Keeps the play time of an action, its clips and the states that targets reserve for them. The
 * control owns the states through raw pointers: reserveState makes at most one for a target and
 * timeline, and the release methods and the destructor delete them. A seek goes through the owner,
 * which applies the new time to its targets.
 */
#include <algorithm>
#include <ecs/animation/Control.h>
#include <ecs/animation/Interface.h>
#include <ecs/animation/StateBase.h>
#include <ecs/animation/TimelineBase.h>

namespace ecs::animation {

Control::Control() = default;

Control::~Control() {
    releaseAllStates();
}

void Control::addClip(Clip* clip) {
    if (clip == nullptr)
        return;
    // Measured before the new clip joins, to see whether the end still follows the longest clip.
    // With m_end at 2 and the longest clip ending at 2, adding one that ends at 3 moves m_end to
    // 3; an m_end of 1 would stay.
    const float longest = getLongestClipEnd();
    m_clips.emplace_back(clip);
    if (m_state == PLAYING_TO_END && m_end == longest)
        m_end = getLongestClipEnd();
}

float Control::getLongestClipEnd() const {
    if (m_clips.empty())
        return 0.0f;
    float end = m_clips.front()->getEnd();
    for (const lang::Ptr<Clip>& clip : m_clips)
        end = std::max(end, clip->getEnd());
    return end;
}

bool Control::hasTimelines() const {
    return std::any_of(m_clips.begin(), m_clips.end(),
                       [](const lang::Ptr<Clip>& clip) { return clip->hasTimelines(); });
}

void Control::seek(float time) {
    m_time = time;
    // Cleared so that a control sought to its end reports that end again.
    m_endReported = false;
    if (m_owner)
        m_owner->apply(APPLY_SEEK);
}

StateBase* Control::reserveState(const void* target, TimelineBase* timeline) {
    auto entry =
        std::find_if(m_states.begin(), m_states.end(), [&](const Target& t) { return t.target == target; });
    if (entry != m_states.end()) {
        for (StateBase* state : entry->states) {
            if (state->getTimeline() == timeline)
                return state;
        }
    }
    StateBase* state = timeline->createState();
    if (state == nullptr)
        return nullptr;
    state->setControl(this);
    state->set(0.0f);
    // Added only once a state exists, so a timeline that creates none leaves no empty entry
    // behind.
    if (entry == m_states.end())
        entry = m_states.insert(m_states.end(), Target{target, {}});
    entry->states.push_back(state);
    return state;
}

void Control::releaseState(const void* target, TimelineBase* timeline) {
    auto entry =
        std::find_if(m_states.begin(), m_states.end(), [&](const Target& t) { return t.target == target; });
    if (entry == m_states.end())
        return;
    std::vector<StateBase*>& states = entry->states;
    auto found = std::find_if(states.begin(), states.end(),
                              [&](const StateBase* state) { return state->getTimeline() == timeline; });
    if (found == states.end())
        return;
    // The last state fills the gap, so the order of the states may change.
    delete *found;
    *found = states.back();
    states.pop_back();
    if (states.empty())
        m_states.erase(entry);
}

// Targets must have dropped their pointers through stopControl before this runs, because
// EntityTarget keeps these states in its apply list without owning them.
void Control::releaseAllStates() {
    for (Target& entry : m_states) {
        for (StateBase* state : entry.states)
            delete state;
    }
    m_states.clear();
}

const std::vector<StateBase*>* Control::getStates(const void* target) const {
    for (const Target& entry : m_states) {
        if (entry.target == target)
            return &entry.states;
    }
    return nullptr;
}

} // namespace ecs::animation
