/*
 * Converts between animation documents and the objects that play them. A document nests actions,
 * clips, targets and usages, with one timeline per usage. Loading walks down that nesting,
 * collects the clips and hands them to the interface only when the whole document has been read;
 * saving walks the same nesting from the interface. Keyframes pass through reader and writer
 * functions found by timeline type and then by usage, with a default for each type. Sprite names
 * need the sprite resolver, which has to be set before loading.
 */
#include <ecs/animation/AnimationResource.h>
#include <ecs/animation/Clip.h>
#include <ecs/animation/Control.h>
#include <ecs/animation/Interface.h>
#include <ecs/animation/TimelineCurve.h>
#include <ecs/animation/TimelineDiscrete.h>
#include <game/Sprite.h>
#include <lang/Log.h>
#include <lang/Ptr.h>
#include <util/JSON.h>
#include <utility>
#include <vector>

namespace ecs::mockup {
namespace {

using animation::TimelineBase;
using animation::TimelineCurve;
using animation::TimelineDiscrete;
using util::JSON;

// A macro rather than a function, so that the file, function and line logged are those of the
// place that uses it.
#define ANIMATION_LOG(priority, ...)                                                                         \
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::priority, __VA_ARGS__)

/// A keyframe position: a number, or an array whose first element is one; anything else reads as 0.
float readPosition(const JSON& json, bool arrayAllowed) {
    if (json.isNumber())
        return json.getFloat();
    // [0.5, 9] gives 0.5 where arrays are allowed and 0 where they are not.
    if (arrayAllowed && json.isArray() && !json.getArray().empty() && json[0].isNumber())
        return json[0].getFloat();
    return 0.0f;
}

/// A curve value or tangent. @return false, with 0, for one that is not a number (a pair of numbers).
bool read(const JSON& json, float& out) {
    out = json.isNumber() ? json.getFloat() : 0.0f;
    return json.isNumber();
}

bool read(const JSON& json, math::float2& out) {
    out = math::float2();
    // Elements after the second are ignored. When the check fails, out has already been reset
    // above, so no old value remains in it.
    if (!json.isArray() || json.getArray().size() < 2 || !json[0].isNumber() || !json[1].isNumber())
        return false;
    out = {json[0].getFloat(), json[1].getFloat()};
    return true;
}

JSON write(float value) {
    return JSON(static_cast<double>(value));
}

JSON write(const math::float2& value) {
    JSON pair;
    pair[0] = write(value.x);
    pair[1] = write(value.y);
    return pair;
}

/// Reads a curve keyframe element. @return whether it is valid: an array form whose value (and tangent, when
/// given) read; the object form always is.
template <class T>
bool loadCurveKeyframe(const JSON& element, typename TimelineCurve<T>::Keyframe& key) {
    if (element.isArray()) {
        const std::size_t size = element.getArray().size();
        key.position = size > 0 ? readPosition(element[0], true) : 0.0f;
        bool valid = size > 1 && read(element[1], key.value);
        // The tangent is read on the left of &&, so it is read even when the value was bad. [0.5,
        // "x", 1] gives position 0.5, value 0 and tangent 1, and is reported as invalid.
        if (size > 2)
            valid = read(element[2], key.tangent) && valid;
        return valid;
    }
    // Here the position must be a plain number, while the array form also takes a nested array.
    // What does not read becomes 0 without a warning.
    key.position = readPosition(element["position"], false);
    read(element["value"], key.value);
    if (element.has("tangent"))
        read(element["tangent"], key.tangent);
    return true;
}

// Appends one keyframe to a curve. The cast is unchecked and relies on the reader having been
// looked up by the timeline's own type, so a handler must be registered under the type whose T it
// uses.
template <class T>
void loadCurve(const JSON& element, TimelineBase* timeline, const char* type) {
    auto* curve = static_cast<TimelineCurve<T>*>(timeline);
    typename TimelineCurve<T>::Keyframe key;
    if (!loadCurveKeyframe<T>(element, key)) {
        ANIMATION_LOG(PRIORITY_WARNING,
                      "Warning: Loading usage '%s', type '%s' keyframe no.%d contains invalid data.",
                      timeline->usage().c_str(), type, static_cast<int>(curve->getKeyframeCount()));
    }
    // An element with invalid data is added all the same, with the parts that did read.
    curve->addKeyframe(key);
}

// Writes [position, value, tangent] for each keyframe, the array form that loadCurveKeyframe()
// reads, so tangents survive a save and a load.
template <class T>
void storeCurveKeyframes(JSON& keyframes, const TimelineBase* timeline) {
    const auto* curve = static_cast<const TimelineCurve<T>*>(timeline);
    for (std::size_t i = 0; i < curve->keyframes().size(); ++i) {
        const auto& key = curve->keyframes()[i];
        JSON& out = keyframes[i];
        out[0] = write(key.position);
        out[1] = write(key.value);
        out[2] = write(key.tangent);
    }
}

/// The position and value elements of a discrete keyframe, in either form.
std::pair<float, const JSON*> discreteParts(const JSON& element) {
    // The value is handed out by pointer and not copied, so it has to be used while the element
    // still exists.
    if (element.isArray())
        return {readPosition(element[0], true), &element[1]};
    return {readPosition(element["position"], true), &element["value"]};
}

// The position is written the same way for each type; convert turns a stored value into the JSON
// for the second element.
template <class T, class Convert>
void storeDiscreteKeyframes(JSON& keyframes, const TimelineBase* timeline, Convert convert) {
    const auto* steps = static_cast<const TimelineDiscrete<T>*>(timeline);
    for (std::size_t i = 0; i < steps->keyframes().size(); ++i) {
        const auto& key = steps->keyframes()[i];
        JSON& out = keyframes[i];
        out[0] = write(key.position);
        out[1] = convert(key.value);
    }
}

/// "LinearFloat" and "LinearFloat2" name curves with linear evaluation.
std::string fileType(const TimelineBase& timeline) {
    // Linear curves are created as CurveFloat or CurveFloat2 with another evaluator, so the curve
    // itself is asked and not only its type name.
    if (const auto* curve = dynamic_cast<const TimelineCurve<float>*>(&timeline); curve && curve->isLinear())
        return "LinearFloat";
    if (const auto* curve = dynamic_cast<const TimelineCurve<math::float2>*>(&timeline);
        curve && curve->isLinear())
        return "LinearFloat2";
    return timeline.type();
}

// The inverse of fileType(). A linear name creates the plain curve and swaps its evaluator, which
// lets linear curves use the readers and writers registered for the plain types. The caller takes
// the result into a Ptr and checks it for null.
TimelineBase* createFileTimeline(const std::string& type) {
    if (type == "LinearFloat") {
        auto* curve = static_cast<TimelineCurve<float>*>(animation::createTimeline("CurveFloat"));
        curve->setEvaluator(&TimelineCurve<float>::getValueLinear);
        return curve;
    }
    if (type == "LinearFloat2") {
        auto* curve = static_cast<TimelineCurve<math::float2>*>(animation::createTimeline("CurveFloat2"));
        curve->setEvaluator(&TimelineCurve<math::float2>::getValueLinear);
        return curve;
    }
    return animation::createTimeline(type);
}

// Overwrites the tangent of each keyframe, including tangents given in the document. It has to run
// after the keyframes have been added, since it goes over those present.
template <class T>
void generateTangents(TimelineBase* timeline) {
    auto* curve = static_cast<TimelineCurve<T>*>(timeline);
    for (unsigned i = 0; i < curve->getKeyframeCount(); ++i)
        curve->setTangent(i, curve->calculateTangent(static_cast<int>(i)));
}

/// Whether "generateTangents" asks for tangents: present, and neither false nor null.
bool wantsTangents(const JSON& json) {
    if (!json.has("generateTangents"))
        return false;
    const JSON& flag = json["generateTangents"];
    // Only null and false decline: a 0 or a string counts as a request.
    return !flag.isNull() && !(flag.getType() == JSON::TYPE_BOOL && !flag.getBool());
}

} // namespace

// The two tables mirror each other. A behavior missing from the second one is saved as CLAMP, and
// one missing from the first is not recognized on loading.
const std::map<std::string, int> AnimationResource::m_behaviorEnum{
    {"CLAMP", animation::CLAMP}, {"REPEAT", animation::REPEAT}, {"REPEATMIRROR", animation::REPEATMIRROR}};
const std::map<int, std::string> AnimationResource::m_behaviorStr{
    {animation::CLAMP, "CLAMP"}, {animation::REPEAT, "REPEAT"}, {animation::REPEATMIRROR, "REPEATMIRROR"}};

// Registers one reader and one writer per timeline type, under "default", so they serve any usage
// that has no handler of its own. A type needs both to survive a save and a load.
AnimationResource::AnimationResource() {
    setLoadHandler("default", "CurveFloat", {this, &AnimationResource::handleLoadCurveFloat});
    setLoadHandler("default", "CurveFloat2", {this, &AnimationResource::handleLoadCurveFloat2});
    setLoadHandler("default", "DiscreteInt", {this, &AnimationResource::handleLoadDiscreteInt});
    setLoadHandler("default", "DiscreteString", {this, &AnimationResource::handleLoadDiscreteString});
    // Sprite keyframes are read and written under every usage, so that what is written reads back.
    setLoadHandler("default", "DiscreteSprite", {this, &AnimationResource::handleLoadSprite});
    setSaveHandler("default", "CurveFloat", {this, &AnimationResource::handleSaveCurveFloat});
    setSaveHandler("default", "CurveFloat2", {this, &AnimationResource::handleSaveCurveFloat2});
    setSaveHandler("default", "DiscreteInt", {this, &AnimationResource::handleSaveDiscreteInt});
    setSaveHandler("default", "DiscreteString", {this, &AnimationResource::handleSaveDiscreteString});
    setSaveHandler("default", "DiscreteSprite", {this, &AnimationResource::handleSaveSprite});
}

AnimationResource& AnimationResource::instance() {
    // Never destroyed: documents may be read during static destruction.
    static AnimationResource* const resource = new AnimationResource;
    return *resource;
}

// Returns false and leaves the interface untouched when the actions are not an object, a clip
// fails to load or the JSON code throws. Problems that only log a warning do not stop the load.
bool AnimationResource::loadAnimationJSON(animation::Interface* interface, const JSON& document) {
    // Everything is read first and added only when the whole document reads.
    std::vector<std::pair<std::string, std::vector<lang::Ptr<animation::Clip>>>> actions;
    // Reset so that a failure before the first action does not report the place of an earlier
    // load. The member is written all through loading, so two loads must not run at once on this
    // instance.
    m_place = Place();
    try {
        const JSON& all = document["actions"];
        if (!all.isObject()) {
            ANIMATION_LOG(
                PRIORITY_ERROR,
                "loadAnimationJSON( [%p], ... ) - Error: Animation doesn't contain 'actions' array.\n",
                static_cast<void*>(interface));
            return false;
        }
        for (const auto& [name, action] : all.getObject()) {
            // Replaces all four names together, so that a message about this action cannot show
            // the clip, target or usage of the previous one.
            m_place = Place{std::string(name), {}, {}, {}};
            // Entered before its clips are looked at, so an action without clips is still added to
            // the interface, just empty.
            actions.emplace_back(std::string(name), std::vector<lang::Ptr<animation::Clip>>());
            const JSON& clips = action["clips"];
            if (!clips.isObject()) {
                ANIMATION_LOG(PRIORITY_WARNING,
                              "loadAnimationJSON( [%p], ... ) - Warning: Action doesn't contain any clips.\n",
                              static_cast<void*>(interface));
                continue;
            }
            for (const auto& [clipName, clipJson] : clips.getObject()) {
                m_place.clip = std::string(clipName);
                lang::Ptr<animation::Clip> clip = new animation::Clip(std::string(clipName));
                if (!loadClipJSON(clipJson, clip.get())) {
                    ANIMATION_LOG(PRIORITY_ERROR,
                                  "loadAnimationJSON( [%p], ... ) - Error: Failed to load animation::Clip.\n",
                                  static_cast<void*>(interface));
                    // The clips read so far are held by the local list and are released with it.
                    return false;
                }
                actions.back().second.push_back(clip);
            }
        }
    } catch (const JSON::JSONException& failure) {
        // A JSONException from any depth of the load arrives here, where m_place still tells which
        // timeline was being read.
        ANIMATION_LOG(
            PRIORITY_ERROR,
            "loadAnimationJSON( [%p], ... ) - Error: %s (action '%s', clip '%s', target '%s', timeline "
            "'%s').\n",
            static_cast<void*>(interface), failure.what(), m_place.action.c_str(), m_place.clip.c_str(),
            m_place.target.c_str(), m_place.usage.c_str());
        return false;
    }
    // Without an interface the document is only checked: what was read is dropped, and the result
    // still tells whether it loads.
    if (interface) {
        for (const auto& [name, clips] : actions) {
            animation::Control* control = interface->addAction(name, nullptr);
            for (const lang::Ptr<animation::Clip>& clip : clips)
                control->addClip(clip.get());
        }
    }
    return true;
}

// Adds a timeline for each usage of each target. One timeline that fails makes the clip fail, and
// with it the whole document.
bool AnimationResource::loadClipJSON(const JSON& json, animation::Clip* clip) {
    if (!json.isObject()) {
        ANIMATION_LOG(PRIORITY_ERROR,
                      "loadClipJSON( ., [%p] ) - Error: No valid source for loading animation::Clip found\n",
                      static_cast<void*>(clip));
        return false;
    }
    for (const auto& [target, usages] : json.getObject("targets")) {
        m_place.target = std::string(target);
        for (const auto& [usage, timeline] : usages.getObject()) {
            m_place.usage = std::string(usage);
            if (!loadTimelineJSON(std::string(usage), timeline, clip, std::string(target))) {
                ANIMATION_LOG(PRIORITY_ERROR,
                              "loadTimelineJSON( ., [%p] ) - Error: Failed to load animation::Timeline<>.\n",
                              static_cast<void*>(clip));
                return false;
            }
        }
    }
    return true;
}

// A missing or unknown type, or keyframes that are not an array, fail the load. A bad "before" or
// "after" only logs a warning and keeps the timeline's own default.
bool AnimationResource::loadTimelineJSON(const std::string& usage, const JSON& json, animation::Clip* clip,
                                         const std::string& target) {
    const JSON& type = json["type"];
    if (!type.isString()) {
        ANIMATION_LOG(PRIORITY_ERROR,
                      "loadTimelineJSON( local, [%p] ) - Error: No valid 'type' found for timeline '%s'. "
                      "(load failed)\n",
                      static_cast<void*>(clip), usage.c_str());
        return false;
    }
    lang::Ptr<TimelineBase> timeline = createFileTimeline(type.getString());
    if (!timeline) {
        ANIMATION_LOG(PRIORITY_ERROR,
                      "loadTimelineJSON( local, [%p] ) - Error: Could not create timeline of type '%s'. "
                      "(load failed)\n",
                      static_cast<void*>(clip), type.getString().c_str());
        return false;
    }
    // Needed before the keyframes are read, because loadKeyframesJSON() picks the reader by usage
    // as well as type.
    timeline->setUsage(usage);
    for (const char* side : {"before", "after"}) {
        if (!json.has(side))
            continue;
        const JSON& behavior = json[side];
        // A value that is not a string goes straight to end(), so getString() is called on strings
        // only. Names match exactly: "REPEAT" is found, "repeat" is not.
        const auto found =
            behavior.isString() ? m_behaviorEnum.find(behavior.getString()) : m_behaviorEnum.end();
        if (found != m_behaviorEnum.end()) {
            const auto value = static_cast<animation::PlaybackBehavior>(found->second);
            // The first letter is enough to tell "before" from "after", the only two values of the
            // loop.
            if (side[0] == 'b')
                timeline->setBeforeBehavior(value);
            else
                timeline->setAfterBehavior(value);
        } else if (behavior.isString()) {
            ANIMATION_LOG(
                PRIORITY_WARNING,
                "loadTimelineJSON( local, [%p] ) - Warning: '%s' found for timeline '%s', but it doesn't "
                "contain a valid value. ('%s') (using default instead)\n",
                static_cast<void*>(clip), side, usage.c_str(), behavior.getString().c_str());
        } else {
            ANIMATION_LOG(
                PRIORITY_WARNING,
                "loadTimelineJSON( local, [%p] ) - Warning: '%s' found for timeline '%s', but it's value "
                "is not a string. (using default instead)\n",
                static_cast<void*>(clip), side, usage.c_str());
        }
    }
    const JSON& keyframes = json["keyframes"];
    if (!keyframes.isArray()) {
        ANIMATION_LOG(
            PRIORITY_ERROR,
            "loadTimelineJSON( local, [%p] ) - Error: No valid keyframes array found for timeline '%s'. "
            "(load failed)\n",
            static_cast<void*>(clip), usage.c_str());
        return false;
    }
    // A type without a reader leaves the timeline without keyframes but does not fail the load.
    loadKeyframesJSON(keyframes, timeline.get());
    if (wantsTangents(json)) {
        if (timeline->type() == "CurveFloat")
            generateTangents<float>(timeline.get());
        else if (timeline->type() == "CurveFloat2")
            generateTangents<math::float2>(timeline.get());
    }
    // Comes last, so a timeline that failed above never reaches the clip.
    clip->addTimeline(target, timeline.get());
    return true;
}

bool AnimationResource::loadKeyframesJSON(const JSON& keyframes, TimelineBase* timeline) {
    // One lookup serves all the keyframes, as usage and type belong to the timeline and not to the
    // element.
    const KeyframeReader reader = findLoadHandler(timeline->usage(), timeline->type());
    if (!reader)
        return false;
    for (const JSON& element : keyframes.getArray())
        reader(element, timeline);
    return true;
}

// Writes into the document it is given: members already there are kept unless an action, clip,
// target or usage of the same name is written over them. Without an interface, only the version is
// written.
void AnimationResource::saveAnimationJSON(JSON& document, const animation::Interface* interface) {
    document["version"] = "0.8";
    if (interface == nullptr)
        return;
    JSON& actions = document["actions"];
    // Made an object even when there are no actions, because loadAnimationJSON() rejects a
    // document whose actions are not one.
    if (actions.isNull())
        actions = JSON(JSON::Members());
    // Names are the keys at each level, so actions, clips within an action and usages within a
    // target need distinct names to stay apart in the document.
    for (const lang::Ptr<animation::Control>& action : interface->actions())
        saveAction(actions[action->name()], action.get());
}

void AnimationResource::saveAction(JSON& json, const animation::Control* control) {
    JSON& clips = json["clips"];
    // An action without clips gets an empty object, which loads without the warning about missing
    // clips.
    if (clips.isNull())
        clips = JSON(JSON::Members());
    for (const lang::Ptr<animation::Clip>& clip : control->clips())
        saveClip(clips[clip->name()], clip.get());
}

void AnimationResource::saveClip(JSON& json, const animation::Clip* clip) {
    JSON& targets = json["targets"];
    if (targets.isNull())
        targets = JSON(JSON::Members());
    for (const animation::Clip::Target& target : clip->targets()) {
        JSON& usages = targets[target.name];
        if (usages.isNull())
            usages = JSON(JSON::Members());
        for (const lang::Ptr<TimelineBase>& timeline : target.timelines)
            saveTimeline(usages[timeline->usage()], timeline.get());
    }
}

void AnimationResource::saveTimeline(JSON& json, const TimelineBase* timeline) {
    // The name written may be a linear one, while the writer below is looked up by type().
    json["type"] = fileType(*timeline);
    const auto name = [](int behavior) {
        const auto found = m_behaviorStr.find(behavior);
        // A behavior that is not in the table is written as CLAMP, so the document always holds a
        // name that loading knows.
        return found == m_behaviorStr.end() ? std::string("CLAMP") : found->second;
    };
    json["before"] = name(timeline->beforeBehavior());
    json["after"] = name(timeline->afterBehavior());
    const KeyframeWriter writer = findSaveHandler(timeline->usage(), timeline->type());
    if (!writer) {
        ANIMATION_LOG(PRIORITY_WARNING, "No keyframes to save.\n");
        return;
    }
    // Starts as an empty array, so a timeline without keyframes still has the array that
    // loadTimelineJSON() demands.
    JSON keyframes(JSON::Elements{});
    writer(keyframes, timeline);
    json["keyframes"] = std::move(keyframes);
}

bool AnimationResource::setLoadHandler(const std::string& usage, const std::string& type,
                                       const KeyframeReader& reader) {
    // The lookup falls back to the type's default, so once that is set, a handler for a single
    // usage is refused. Handlers for single usages therefore have to be set before the default.
    if (findLoadHandler(usage, type)) {
        ANIMATION_LOG(
            PRIORITY_ERROR,
            "Animation::Resource::setLoader( %s, %s, ? ) - Error: Loader for this type and usage already "
            "exists.\n",
            usage.c_str(), type.c_str());
        return false;
    }
    Loader& loader = m_loaders[type];
    (usage == "default" ? loader.fallback : loader.usages[usage]) = reader;
    return true;
}

bool AnimationResource::setSaveHandler(const std::string& usage, const std::string& type,
                                       const KeyframeWriter& writer) {
    // The same order applies to writers: single usages first, then the default.
    if (findSaveHandler(usage, type)) {
        ANIMATION_LOG(
            PRIORITY_ERROR,
            "Animation::Resource::setSaver( %s, %s, ? ) - Error: Saver for this type and usage already "
            "exists.\n",
            usage.c_str(), type.c_str());
        return false;
    }
    Saver& saver = m_savers[type];
    (usage == "default" ? saver.fallback : saver.usages[usage]) = writer;
    return true;
}

// Prefers the handler for the usage and falls back to the type's default. With only a default set
// for "CurveFloat", any usage gets that one. An unknown type gives an empty function, which
// callers test before use.
AnimationResource::KeyframeReader AnimationResource::findLoadHandler(const std::string& usage,
                                                                     const std::string& type) const {
    const auto loader = m_loaders.find(type);
    if (loader == m_loaders.end())
        return {};
    const auto found = loader->second.usages.find(usage);
    return found != loader->second.usages.end() ? found->second : loader->second.fallback;
}

AnimationResource::KeyframeWriter AnimationResource::findSaveHandler(const std::string& usage,
                                                                     const std::string& type) const {
    const auto saver = m_savers.find(type);
    if (saver == m_savers.end())
        return {};
    const auto found = saver->second.usages.find(usage);
    return found != saver->second.usages.end() ? found->second : saver->second.fallback;
}

void AnimationResource::handleLoadCurveFloat(const JSON& element, TimelineBase* timeline) {
    // The type name only goes into the warning text, so a "LinearFloat" timeline is reported as
    // "CurveFloat".
    loadCurve<float>(element, timeline, "CurveFloat");
}

void AnimationResource::handleLoadCurveFloat2(const JSON& element, TimelineBase* timeline) {
    loadCurve<math::float2>(element, timeline, "CurveFloat2");
}

void AnimationResource::handleLoadDiscreteInt(const JSON& element, TimelineBase* timeline) {
    // [1.5, 3] becomes a keyframe at position 1.5 with the value 3; {"position": 1.5, "value": 3}
    // gives the same.
    const auto [position, value] = discreteParts(element);
    static_cast<TimelineDiscrete<int>*>(timeline)->addKeyframe({position, value->getInt()});
}

void AnimationResource::handleLoadDiscreteString(const JSON& element, TimelineBase* timeline) {
    const auto [position, value] = discreteParts(element);
    static_cast<TimelineDiscrete<std::string>*>(timeline)->addKeyframe({position, value->getString()});
}

void AnimationResource::handleLoadSprite(const JSON& element, TimelineBase* timeline) {
    const auto [position, value] = discreteParts(element);
    // Stays null when the value is not a string or no resolver is set. The keyframe is added
    // anyway, so the others keep their meaning in time. It holds a plain pointer, so the sprite
    // has to outlive the timeline.
    game::Sprite* sprite = nullptr;
    if (value->isString() && m_spriteResolver)
        sprite = m_spriteResolver(value->getString());
    static_cast<TimelineDiscrete<game::Sprite*>*>(timeline)->addKeyframe({position, sprite});
}

void AnimationResource::handleSaveCurveFloat(JSON& keyframes, const TimelineBase* timeline) {
    storeCurveKeyframes<float>(keyframes, timeline);
}

void AnimationResource::handleSaveCurveFloat2(JSON& keyframes, const TimelineBase* timeline) {
    storeCurveKeyframes<math::float2>(keyframes, timeline);
}

void AnimationResource::handleSaveDiscreteInt(JSON& keyframes, const TimelineBase* timeline) {
    // Integers are written as integers, while the positions beside them go through double.
    storeDiscreteKeyframes<int>(keyframes, timeline, [](int value) { return JSON(value); });
}

void AnimationResource::handleSaveDiscreteString(JSON& keyframes, const TimelineBase* timeline) {
    storeDiscreteKeyframes<std::string>(keyframes, timeline,
                                        [](const std::string& value) { return JSON(value); });
}

void AnimationResource::handleSaveSprite(JSON& keyframes, const TimelineBase* timeline) {
    // A keyframe without a sprite has no name to write: it is written as null, which reads back as none.
    storeDiscreteKeyframes<game::Sprite*>(keyframes, timeline, [](const game::Sprite* sprite) {
        // Only the name is stored, so reading it back needs a resolver that knows the sprite by
        // this name.
        return sprite ? JSON(sprite->getName()) : JSON();
    });
}

} // namespace ecs::mockup
