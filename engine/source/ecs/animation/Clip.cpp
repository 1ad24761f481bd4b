/*
 * Groups timelines by target name, so that one clip can animate several targets. addTimeline files
 * a timeline under its target and refuses a second one of the same usage; findTargetTimelines
 * hands out the list for a name, and getEnd takes the latest last keyframe over all targets.
 */
#include <algorithm>
#include <ecs/animation/Clip.h>
#include <lang/Log.h>

namespace ecs::animation {

Clip::~Clip() = default;

lang::Identifier Clip::assetType() {
    static const lang::Identifier type("animation::Clip");
    return type;
}

void Clip::addTimeline(const std::string& targetName, TimelineBase* timeline) {
    if (timeline == nullptr)
        return;
    auto entry = std::find_if(m_targets.begin(), m_targets.end(),
                              [&](const Target& target) { return target.name == targetName; });
    // A new entry has no timeline to clash with, so it gets its first one at the end of this same
    // call.
    if (entry == m_targets.end())
        entry = m_targets.insert(m_targets.end(), Target{targetName, {}});
    for (const lang::Ptr<TimelineBase>& held : entry->timelines) {
        if (held->usage() == timeline->usage()) {
            lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Clip::add() - Error: Only one instance of usage allowed for each target.");
            lang::Ptr<TimelineBase> dropped = timeline; // a timeline owned by nobody goes now
            return;
        }
    }
    entry->timelines.emplace_back(timeline);
}

float Clip::getEnd() const {
    if (!hasTimelines())
        return 0.0f;
    // Start value for the maximum: timelines ending at 1.5 and 4 give 4.
    float end = -99999.0f;
    for (const Target& target : m_targets) {
        for (const lang::Ptr<TimelineBase>& timeline : target.timelines)
            end = std::max(end, timeline->lastPosition());
    }
    return end;
}

bool Clip::hasTimelines() const {
    return std::any_of(m_targets.begin(), m_targets.end(),
                       [](const Target& target) { return !target.timelines.empty(); });
}

// Points into m_targets, so the result must not be kept across a call to addTimeline.
const std::vector<lang::Ptr<TimelineBase>>* Clip::findTargetTimelines(const std::string& targetName) const {
    for (const Target& target : m_targets) {
        if (target.name == targetName)
            return &target.timelines;
    }
    return nullptr;
}

} // namespace ecs::animation
