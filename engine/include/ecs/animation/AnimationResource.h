#pragma once

#include <lang/FastDelegate.h>
#include <map>
#include <string>

namespace game {
class Sprite;
}
namespace util {
class JSON;
}
namespace ecs::animation {
class Clip;
class Control;
class Interface;
class TimelineBase;
} // namespace ecs::animation

namespace ecs::mockup {

/// Reads animation documents into an ecs::animation::Interface and writes them back; the process has one,
/// instance(), behind ecs::animation::loadAnimationJSON and ecs::animation::saveAnimationJSON.
///
/// A document: {"version": "0.8", "actions": {action: {"clips": {clip: {"targets": {target: {usage:
/// timeline}}}}}}}, a timeline being {"type": ..., "before": ..., "after": ..., "keyframes": [...],
/// "generateTangents": true}. The types are those of the timeline factory plus "LinearFloat" and
/// "LinearFloat2", curves with linear evaluation. Keyframes are read by the reader registered for the
/// timeline's (usage, type), falling back to the type's default reader, and written likewise, in the array
/// forms: [position, value, tangent] for curves, [position, value] for discrete timelines, a sprite by name
/// (null for no sprite).
///
/// Reading never throws: a document that does not have the form (a missing member, a value of the wrong
/// type) logs an ERROR naming where it is, and the load adds nothing. Sprite names resolve through the
/// sprite resolver (setSpriteResolver); without one they give null sprites. Main thread only.
class AnimationResource {
public:
    /// The sprite of a name, or null.
    using SpriteResolver = lang::FastDelegate<game::Sprite*(const std::string& name)>;
    /// Reads one keyframe element into the timeline.
    using KeyframeReader =
        lang::FastDelegate<void(const util::JSON& element, animation::TimelineBase* timeline)>;
    /// Writes every keyframe of the timeline into the keyframe array.
    using KeyframeWriter =
        lang::FastDelegate<void(util::JSON& keyframes, const animation::TimelineBase* timeline)>;

    /// The readers of one timeline type: by usage, and the default.
    struct Loader {
        std::map<std::string, KeyframeReader> usages;
        KeyframeReader fallback;
    };
    /// The writers of one timeline type: by usage, and the default.
    struct Saver {
        std::map<std::string, KeyframeWriter> usages;
        KeyframeWriter fallback;
    };

    /// The readers and writers of the five timeline types, each under the usage "default".
    AnimationResource();

    /// The process's reader and writer.
    static AnimationResource& instance();

    /// Reads `document` into `interface` (may be null: the document is only checked). Each action is added
    /// (or emptied when it exists) and given its clips; an action whose "clips" is not an object logs a
    /// WARNING and has none. @return false, with nothing added, when the document does not have the form.
    bool loadAnimationJSON(animation::Interface* interface, const util::JSON& document);
    /// Writes `interface` into `document`: "version" "0.8" and every action.
    void saveAnimationJSON(util::JSON& document, const animation::Interface* interface);

    /// Reads the clip object `json` into `clip`. @return false after an ERROR for a clip that does not have
    /// the form. @throws util::JSON::JSONException for a missing member or a value of the wrong type.
    bool loadClipJSON(const util::JSON& json, animation::Clip* clip);
    /// Reads the timeline object `json` of `usage` and adds it to `clip` under `target`. @return and
    /// @throws as loadClipJSON.
    bool loadTimelineJSON(const std::string& usage, const util::JSON& json, animation::Clip* clip,
                          const std::string& target);
    /// Hands every element of `keyframes` to the reader of the timeline's usage and type.
    /// @return false (nothing read) when no reader serves them.
    bool loadKeyframesJSON(const util::JSON& keyframes, animation::TimelineBase* timeline);

    void saveAction(util::JSON& json, const animation::Control* control);
    void saveClip(util::JSON& json, const animation::Clip* clip);
    /// "type", "before", "after" and "keyframes"; a timeline that no writer serves logs a WARNING "No
    /// keyframes to save.\n" and gets no "keyframes".
    void saveTimeline(util::JSON& json, const animation::TimelineBase* timeline);

    /// Registers the reader of (`usage`, `type`); "default" registers the type's fallback. Refused with an
    /// ERROR when a lookup of the pair already finds one. @return whether it was registered.
    bool setLoadHandler(const std::string& usage, const std::string& type, const KeyframeReader& reader);
    /// As setLoadHandler, for writers.
    bool setSaveHandler(const std::string& usage, const std::string& type, const KeyframeWriter& writer);
    /// The reader of the usage, else the type's fallback; empty when the type has none.
    KeyframeReader findLoadHandler(const std::string& usage, const std::string& type) const;
    KeyframeWriter findSaveHandler(const std::string& usage, const std::string& type) const;

    void setSpriteResolver(const SpriteResolver& resolver) { m_spriteResolver = resolver; }
    const SpriteResolver& spriteResolver() const { return m_spriteResolver; }

    /// The keyframe readers and writers of the five types.
    void handleLoadCurveFloat(const util::JSON& element, animation::TimelineBase* timeline);
    void handleLoadCurveFloat2(const util::JSON& element, animation::TimelineBase* timeline);
    void handleLoadDiscreteInt(const util::JSON& element, animation::TimelineBase* timeline);
    void handleLoadDiscreteString(const util::JSON& element, animation::TimelineBase* timeline);
    void handleLoadSprite(const util::JSON& element, animation::TimelineBase* timeline);
    void handleSaveCurveFloat(util::JSON& keyframes, const animation::TimelineBase* timeline);
    void handleSaveCurveFloat2(util::JSON& keyframes, const animation::TimelineBase* timeline);
    void handleSaveDiscreteInt(util::JSON& keyframes, const animation::TimelineBase* timeline);
    void handleSaveDiscreteString(util::JSON& keyframes, const animation::TimelineBase* timeline);
    void handleSaveSprite(util::JSON& keyframes, const animation::TimelineBase* timeline);

    /// The names of the behaviours: "CLAMP" 0, "REPEAT" 1, "REPEATMIRROR" 2, and back.
    static const std::map<std::string, int> m_behaviorEnum;
    static const std::map<int, std::string> m_behaviorStr;

private:
    /// Where the reader is, for its messages.
    struct Place {
        std::string action;
        std::string clip;
        std::string target;
        std::string usage;
    };

    SpriteResolver m_spriteResolver;
    std::map<std::string, Loader> m_loaders;
    std::map<std::string, Saver> m_savers;
    Place m_place;
};

} // namespace ecs::mockup
