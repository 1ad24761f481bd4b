#pragma once

#include <ecs/animation/TimelineBase.h>
#include <lang/Identifier.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>
#include <vector>

namespace ecs::animation {

/// A named set of timelines, grouped by the name of the target they animate, at most one timeline per
/// usage and target. Held by the controls that play it. Main thread only.
///
/// ```
/// lang::Ptr<Clip> clip = new Clip("intro");
/// clip->addTimeline("kart", translation.get());
/// ```
class Clip : public lang::Object {
public:
    /// The timelines of one target name.
    struct Target {
        std::string name;
        std::vector<lang::Ptr<TimelineBase>> timelines;
    };

    Clip() = default;
    explicit Clip(const std::string& name) : m_name(name) {}
    ~Clip() override;

    const std::string& name() const { return m_name; }

    /// The asset type of clips in resource scopes: the identifier of "animation::Clip".
    static lang::Identifier assetType();

    /// Adds `timeline` (held) under `targetName`, making an entry for the name first when there is none. A
    /// second timeline of one usage for one target logs an ERROR and is not added.
    void addTimeline(const std::string& targetName, TimelineBase* timeline);

    /// The position of the last keyframe of the timeline that ends latest (0 for a timeline without
    /// keyframes); 0 for a clip without timelines.
    float getEnd() const;
    /// True when some target of the clip has a timeline.
    bool hasTimelines() const;

    /// The timelines of `targetName`, or null when the clip has none for it.
    const std::vector<lang::Ptr<TimelineBase>>* findTargetTimelines(const std::string& targetName) const;
    /// The targets in the order their names were first added.
    const std::vector<Target>& targets() const { return m_targets; }

private:
    std::string m_name;
    std::vector<Target> m_targets;
};

} // namespace ecs::animation
