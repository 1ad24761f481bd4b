/*
 * Checks how animations are read from and written to JSON, and how sprite names become sprites.
 * Most tests build a small document, load it into an Interface with loadAnimationJSON() and
 * inspect the timelines or the captured log. Reading and writing of keyframes goes through the
 * handlers of AnimationResource, whose shared instance also holds the sprite resolver, so a test
 * that sets a resolver must clear it again. The last tests cover the placeholders of
 * AnimationManager, the LoaderScope and the registration of handlers.
 */
#include "support/JSONText.h"
#include "support/LogCapture.h"

#include <cstdio>
#include <ecs/animation/AnimationJSON.h>
#include <ecs/animation/AnimationManager.h>
#include <ecs/animation/AnimationResource.h>
#include <ecs/animation/Clip.h>
#include <ecs/animation/Control.h>
#include <ecs/animation/Interface.h>
#include <ecs/animation/LoaderScope.h>
#include <ecs/animation/TimelineCurve.h>
#include <ecs/animation/TimelineDiscrete.h>
#include <game/Sprite.h>
#include <gtest/gtest.h>
#include <lang/Log.h>
#include <lang/Ptr.h>
#include <string>
#include <util/JSON.h>

namespace {

using ecs::animation::CLAMP;
using ecs::animation::Control;
using ecs::animation::Interface;
using ecs::animation::isResourcesAvailable;
using ecs::animation::loadAnimationJSON;
using ecs::animation::LoaderScope;
using ecs::animation::saveAnimationJSON;
using ecs::animation::TimelineBase;
using ecs::animation::TimelineCurve;
using ecs::animation::TimelineDiscrete;
using lang::Ptr;
using math::float2;
using support::parsed;

/// A document with one action "go", one clip "c" and one timeline of `usage` for the target "kart".
util::JSON oneTimeline(const std::string& usage, const std::string& timeline) {
    // The usage is pasted in unescaped and the timeline must be a complete JSON value. Leaving out
    // "version" is fine, as the loader does not need it.
    return parsed(R"({"actions": {"go": {"clips": {"c": {"targets": {"kart": {")" + usage + R"(": )" +
                  timeline + "}}}}}}}");
}

/// The only timeline of the action "go" in `animations`.
TimelineBase* onlyTimeline(const Interface& animations) {
    // Returns null when the action, its clips or the timelines for "kart" are missing, and looks
    // no further than the first clip. Callers cast the result to the class that belongs to the
    // "type" in their document.
    const Control* go = animations.findAction("go");
    if (go == nullptr || go->clips().empty())
        return nullptr;
    const auto* timelines = go->clips()[0]->findTargetTimelines("kart");
    return timelines && !timelines->empty() ? (*timelines)[0].get() : nullptr;
}

std::string addressText(const void* address) {
    // Log messages hold the address of the Interface, which differs from run to run, so the
    // expected text has to be formatted at run time, with the same result as the loader's.
    char text[32];
    std::snprintf(text, sizeof text, "%p", address);
    return text;
}

TEST(AnimationJSONTest, TheVersionIsIgnored) {
    const std::string actions = R"("actions": {"go": {"clips": {"c": {"targets": {"kart": {"alpha":
        {"type": "CurveFloat", "keyframes": [[0, 1], [2, 3]]}}}}}}})";
    // Tries a document without a version and one with "1.0", which differs from the "0.8" that
    // saving writes.
    for (const std::string& version : {std::string(), std::string(R"("version": "1.0",)")}) {
        Interface animations;
        ASSERT_TRUE(loadAnimationJSON(&animations, parsed("{" + version + actions + "}"))) << version;
        // The cast is valid because "CurveFloat" is read into a TimelineCurve<float>; a wrong
        // pairing would not be noticed here.
        const auto* alpha = static_cast<TimelineCurve<float>*>(onlyTimeline(animations));
        ASSERT_NE(alpha, nullptr) << version;
        EXPECT_EQ(alpha->getKeyframeCount(), 2u);
        EXPECT_EQ(alpha->usage(), "alpha");
    }
}

TEST(AnimationJSONTest, ActionsThatAreNoObjectAreRefused) {
    support::LogCapture log;
    Interface animations;
    // The actions must be an object keyed by name. An array is refused even though the message
    // itself speaks of an array.
    EXPECT_FALSE(loadAnimationJSON(&animations, parsed(R"({"actions": [{"go": {}}]})")));
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "",
                        "loadAnimationJSON( [" + addressText(&animations) +
                            "], ... ) - Error: Animation doesn't contain 'actions' array.\n"),
              1);
    EXPECT_TRUE(animations.actions().empty());
}

TEST(AnimationJSONTest, AnActionWithoutClipsIsKeptAndTheNextOnesAreRead) {
    support::LogCapture log;
    Interface animations;
    // The "clips" of "a" is a text, which costs a warning but not the load: "a" stays as an action
    // without clips, and reading goes on with "b", whose one clip has no targets.
    EXPECT_TRUE(loadAnimationJSON(&animations, parsed(R"({"actions": {"a": {"clips": "none"},
        "b": {"clips": {"c": {"targets": {}}}}}})")));
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "",
                        "loadAnimationJSON( [" + addressText(&animations) +
                            "], ... ) - Warning: Action doesn't contain any clips.\n"),
              1);
    ASSERT_NE(animations.findAction("a"), nullptr);
    EXPECT_TRUE(animations.findAction("a")->clips().empty());
    ASSERT_NE(animations.findAction("b"), nullptr);
    EXPECT_EQ(animations.findAction("b")->clips().size(), 1u);
}

TEST(AnimationJSONTest, ADocumentOfTheWrongFormIsRefusedWithoutThrowingAndAddsNothing) {
    // Each row breaks the form at one level, from the missing actions down to a single number.
    struct Case {
        const char* what;
        const char* document;
    };
    // The row "no targets" has the readable action "ok" beside the broken one; it must not be
    // added either, so a load is all or nothing. In the last row 1e300 fits a double but not a
    // float, whose largest value is about 3.4e38.
    const Case cases[] = {
        {"no actions", R"({"version": "0.8"})"},
        {"an action that is no object", R"({"actions": {"go": 3}})"},
        {"no targets", R"({"actions": {"ok": {"clips": {}}, "go": {"clips": {"c": {}}}}})"},
        {"no type",
         R"({"actions": {"go": {"clips": {"c": {"targets": {"kart": {"alpha": {"keyframes": []}}}}}}}})"},
        {"no keyframes",
         R"({"actions": {"go": {"clips": {"c": {"targets": {"kart": {"alpha": )"
         R"({"type": "CurveFloat"}}}}}}}})"},
        {"an unknown type",
         R"({"actions": {"go": {"clips": {"c": {"targets": {"kart": {"alpha": {"type": "Spline", )"
         R"("keyframes": []}}}}}}}})"},
        {"a keyframe that is a number",
         R"({"actions": {"go": {"clips": {"c": {"targets": {"kart": {"alpha": {"type": "CurveFloat", )"
         R"("keyframes": [3]}}}}}}}})"},
        {"an object keyframe without value",
         R"({"actions": {"go": {"clips": {"c": {"targets": {"kart": {"alpha": {"type": "CurveFloat", )"
         R"("keyframes": [{"position": 1}]}}}}}}}})"},
        {"a text for an int",
         R"({"actions": {"go": {"clips": {"c": {"targets": {"kart": {"frame": {"type": "DiscreteInt", )"
         R"("keyframes": [[0, "x"]]}}}}}}}})"},
        {"an empty keyframe",
         R"({"actions": {"go": {"clips": {"c": {"targets": {"kart": {"name": {"type": "DiscreteString", )"
         R"("keyframes": [[]]}}}}}}}})"},
        {"a float beyond range",
         R"({"actions": {"go": {"clips": {"c": {"targets": {"kart": {"alpha": {"type": "CurveFloat", )"
         R"("keyframes": [[1e300, 1]]}}}}}}}})"},
    };
    for (const Case& c : cases) {
        support::LogCapture log;
        // A fresh Interface for each row, so that an empty action list speaks for this document
        // alone.
        Interface animations;
        // Starts as true, so if the load throws and the assignment is skipped, the check below
        // fails as well.
        bool loaded = true;
        EXPECT_NO_THROW(loaded = loadAnimationJSON(&animations, parsed(c.document))) << c.what;
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_TRUE(animations.actions().empty()) << c.what << ": nothing added";
        // Any record of error priority will do, as the wording differs between the rows.
        bool error = false;
        for (const lang::log::Event& record : log.records)
            error = error || record.priority == lang::log::PRIORITY_ERROR;
        EXPECT_TRUE(error) << c.what;
    }
}

TEST(AnimationJSONTest, AMissingMemberIsReportedWithWhereItIsMissing) {
    support::LogCapture log;
    // No Interface is given: the document is refused, so there is nothing to add to one.
    EXPECT_FALSE(loadAnimationJSON(nullptr, oneTimeline("alpha", R"({"type": "CurveFloat"})")));
    ASSERT_FALSE(log.records.empty());
    // The last record is the one that names the place. Just the action, the timeline and the
    // missing member are looked for, which leaves the rest of the wording free.
    const std::string& message = log.records.back().message;
    EXPECT_NE(message.find("action 'go'"), std::string::npos) << message;
    EXPECT_NE(message.find("timeline 'alpha'"), std::string::npos) << message;
    EXPECT_NE(message.find("keyframes"), std::string::npos) << message;
}

TEST(AnimationJSONTest, AnUnknownBehaviourWarnsAndKeepsClamp) {
    support::LogCapture log;
    Interface animations;
    // Two different mistakes: "clamp" is a text but not a known value, as the names are matched in
    // upper case, and 2 is no text at all. Neither stops the load. An empty keyframe array is
    // accepted too, unlike a missing one.
    ASSERT_TRUE(loadAnimationJSON(
        &animations,
        oneTimeline("alpha", R"({"type": "CurveFloat", "before": "clamp", "after": 2, "keyframes": []})")));
    EXPECT_EQ(onlyTimeline(animations)->beforeBehavior(), CLAMP);
    EXPECT_EQ(onlyTimeline(animations)->afterBehavior(), CLAMP);
    // Exactly two records, with "before" handled ahead of "after", so the indices below are fixed.
    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_NE(
        log.records[0].message.find("'before' found for timeline 'alpha', but it doesn't contain a valid "
                                    "value. ('clamp') (using default instead)\n"),
        std::string::npos);
    EXPECT_NE(
        log.records[1].message.find("'after' found for timeline 'alpha', but it's value is not a string."),
        std::string::npos);
}

TEST(AnimationJSONTest, KeyframeFormsReadAsWritten) {
    support::LogCapture log;
    Interface animations;
    // Four forms in one array: a value of the wrong type, an object with a wrong value, a position
    // wrapped in an array and followed by value and tangent, and a position alone. All four must
    // become keyframes, in this order.
    ASSERT_TRUE(loadAnimationJSON(&animations, oneTimeline("alpha", R"({"type": "CurveFloat", "keyframes":
        [[0.5, "x"], {"position": 1, "value": "y"}, [[2], 4, 1], [3]]})")));
    const auto* alpha = static_cast<TimelineCurve<float>*>(onlyTimeline(animations));
    ASSERT_EQ(alpha->getKeyframeCount(), 4u);
    EXPECT_EQ(alpha->keyframes()[0].position, 0.5f);
    // The text "x" is no number, so the value falls back to 0 and keyframe 0 is reported below.
    EXPECT_EQ(alpha->keyframes()[0].value, 0.0f);
    EXPECT_EQ(alpha->keyframes()[1].value, 0.0f) << "an object keyframe is never invalid";
    // A position given as [2] is read as the 2 inside.
    EXPECT_EQ(alpha->keyframes()[2].position, 2.0f);
    EXPECT_EQ(alpha->keyframes()[2].tangent, 1.0f);
    EXPECT_EQ(alpha->keyframes()[3].position, 3.0f) << "a keyframe without value is read as far as it goes";
    // The number in the message counts from 0, so "no.3" is the fourth keyframe, the one without a
    // value.
    EXPECT_EQ(
        log.count(lang::log::PRIORITY_WARNING, "",
                  "Warning: Loading usage 'alpha', type 'CurveFloat' keyframe no.0 contains invalid data."),
        1);
    EXPECT_EQ(
        log.count(lang::log::PRIORITY_WARNING, "",
                  "Warning: Loading usage 'alpha', type 'CurveFloat' keyframe no.3 contains invalid data."),
        1);

    Interface steps;
    // The wrapped position works in the array form and in the object form. The value 8.9 is cut to
    // 8, not rounded to 9.
    ASSERT_TRUE(loadAnimationJSON(&steps, oneTimeline("frame", R"({"type": "DiscreteInt", "keyframes":
        [[[2], 7], {"position": [3], "value": 8.9}]})")));
    const auto* frame = static_cast<TimelineDiscrete<int>*>(onlyTimeline(steps));
    ASSERT_EQ(frame->getKeyframeCount(), 2u);
    EXPECT_EQ(frame->keyframes()[0].position, 2.0f);
    EXPECT_EQ(frame->keyframes()[0].value, 7);
    EXPECT_EQ(frame->keyframes()[1].position, 3.0f);
    EXPECT_EQ(frame->keyframes()[1].value, 8);
}

TEST(AnimationJSONTest, TangentsAreGeneratedOnlyWhenAskedFor) {
    struct Case {
        const char* flag;
        float tangent; // of the middle keyframe of values 1, 4, 9
    };
    // A missing flag and a false one both leave the tangent at 0. When asked for, the middle
    // tangent is the slope between its neighbours: (9 - 1) / (2 - 0) = 4.
    for (const Case& c : {Case{"", 0.0f}, Case{R"("generateTangents": false,)", 0.0f},
                          Case{R"("generateTangents": true,)", 4.0f}}) {
        Interface animations;
        ASSERT_TRUE(loadAnimationJSON(
            &animations, oneTimeline("alpha", std::string(R"({"type": "CurveFloat", )") + c.flag +
                                                  R"("keyframes": [[0, 1], [1, 4], [2, 9]]})")));
        const auto* alpha = static_cast<TimelineCurve<float>*>(onlyTimeline(animations));
        EXPECT_EQ(alpha->keyframes()[1].tangent, c.tangent) << c.flag;
    }
}

TEST(AnimationJSONTest, WhatIsWrittenReadsBackTheSame) {
    // Mixes curve, linear and discrete timelines with behaviours other than the default, tangents,
    // negative numbers and sprites, so that a loss in either direction shows up. The usages are
    // distinct, which the matching below relies on.
    const util::JSON document = parsed(R"({"actions": {"go": {"clips": {"c": {"targets": {"kart": {
        "alpha": {"type": "CurveFloat", "before": "REPEAT", "keyframes": [[0, 1, 0.5], [2, 3, -1]]},
        "fade": {"type": "LinearFloat", "after": "REPEATMIRROR", "keyframes": [[0, 1], [1, 0]]},
        "translation": {"type": "CurveFloat2", "keyframes": [[0, [1, 2], [3, 4]], [1.5, [5, 6]]]},
        "slide": {"type": "LinearFloat2", "keyframes": [[0, [1, 2]]]},
        "frame": {"type": "DiscreteInt", "keyframes": [[0, 3], [1, -4]]},
        "label": {"type": "DiscreteString", "keyframes": [[0, "a"], [1, "b"]]},
        "sprite": {"type": "DiscreteSprite", "keyframes": [[0, "flag"], [1, "gone"]]},
        "icon": {"type": "DiscreteSprite", "keyframes": [[0, "flag"]]}}}}}}}})");
    Interface first;
    ecs::mockup::AnimationResource& resource = ecs::mockup::AnimationResource::instance();
    // Loaded without a sprite resolver, so the sprite keyframes hold null from the start, and null
    // is what has to survive the round trip.
    ASSERT_TRUE(loadAnimationJSON(&first, document));

    util::JSON written;
    saveAnimationJSON(written, &first);
    EXPECT_EQ(written["version"].getString(), "0.8");
    const util::JSON& usages = written["actions"]["go"]["clips"]["c"]["targets"]["kart"];
    EXPECT_EQ(usages["fade"]["type"].getString(), "LinearFloat");
    EXPECT_EQ(usages["slide"]["type"].getString(), "LinearFloat2");
    // "icon" is not the usage "sprite", yet its keyframes are written, so writing goes by the type
    // of the timeline.
    EXPECT_EQ(usages["icon"]["keyframes"].getArray().size(), 1u) << "sprites are written under any usage";
    EXPECT_TRUE(usages["icon"]["keyframes"][0][1].isNull()) << "no resolver: no sprite, written as null";

    Interface second;
    // Goes through text and the parser again instead of passing the JSON on, so that the printed
    // form is checked too.
    ASSERT_TRUE(loadAnimationJSON(&second, parsed(written.toString())));
    const auto& a = first.findAction("go")->clips()[0]->targets()[0].timelines;
    const auto& b = second.findAction("go")->clips()[0]->targets()[0].timelines;
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The partner is searched by usage, so the comparison does not depend on both lists having
        // the same order. If none is found, y stays null and the test stops here.
        const TimelineBase* x = a[i].get();
        const TimelineBase* y = nullptr;
        for (const auto& candidate : b)
            y = candidate->usage() == x->usage() ? candidate.get() : y;
        ASSERT_NE(y, nullptr) << x->usage();
        EXPECT_EQ(y->type(), x->type()) << x->usage();
        EXPECT_EQ(y->beforeBehavior(), x->beforeBehavior()) << x->usage();
        EXPECT_EQ(y->afterBehavior(), x->afterBehavior()) << x->usage();
        ASSERT_EQ(y->getKeyframeCount(), x->getKeyframeCount()) << x->usage();
        for (unsigned k = 0; k < x->getKeyframeCount(); ++k)
            EXPECT_EQ(y->getKeyframePosition(k), x->getKeyframePosition(k)) << x->usage();
        // TimelineBase offers no typed values, so both timelines are saved to JSON and compared in
        // that form, which avoids a cast for each type.
        util::JSON xs;
        util::JSON ys;
        resource.saveTimeline(xs, x);
        resource.saveTimeline(ys, y);
        EXPECT_EQ(xs, ys) << x->usage() << ": " << xs.toString() << " / " << ys.toString();
    }
    // Members are read in byte order of their keys, so "fade" follows "alpha" and sits at index 1;
    // the usage check below guards this. A "LinearFloat" is a TimelineCurve<float> with its linear
    // flag set, which makes the cast valid.
    const auto* fade = static_cast<const TimelineCurve<float>*>(
        second.findAction("go")->clips()[0]->findTargetTimelines("kart")->at(1).get());
    EXPECT_EQ(fade->usage(), "fade");
    EXPECT_TRUE(fade->isLinear()) << "read back linear";
}

/// Resolves the one sprite it knows.
struct OneSpriteSheet {
    // Returns a plain pointer to a sprite held by the sheet, and null for a name it does not know.
    game::Sprite* find(const std::string& name) { return name == "flag" ? flag.get() : nullptr; }
    Ptr<game::Sprite> flag = new game::Sprite(nullptr, "flag", 0, 0, 4, 4, 0, 0, game::Sprite::ROTATION_NONE);
};

TEST(AnimationJSONTest, SpriteKeyframesHoldWhatTheResolverGives) {
    OneSpriteSheet sheet;
    ecs::mockup::AnimationResource& resource = ecs::mockup::AnimationResource::instance();
    // The resolver points at a local sheet but is stored in the shared instance, so it must be
    // gone before this function returns.
    resource.setSpriteResolver({&sheet, &OneSpriteSheet::find});
    Interface animations;
    // The result is kept and asserted later: an ASSERT at this point could leave the function with
    // the resolver still set.
    const bool loaded = loadAnimationJSON(
        &animations,
        oneTimeline("sprite",
                    R"({"type": "DiscreteSprite", "keyframes": [[0, "flag"], [1, "gone"], [2, 5]]})"));
    // From here on the sheet is no longer referred to by the shared instance, and later loads run
    // without a resolver.
    resource.setSpriteResolver({});
    ASSERT_TRUE(loaded);
    const auto& keys = static_cast<TimelineDiscrete<game::Sprite*>*>(onlyTimeline(animations))->keyframes();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].value, sheet.flag.get());
    EXPECT_EQ(keys[1].value, nullptr);
    // The value 5 is no name at all, and like the unknown "gone" it gives a keyframe without a
    // sprite instead of failing the load.
    EXPECT_EQ(keys[2].value, nullptr);

    util::JSON written;
    saveAnimationJSON(written, &animations);
    // A sprite is written back by its name. The name "gone" is lost, because the keyframe kept the
    // null and not the text.
    EXPECT_EQ(written["actions"]["go"]["clips"]["c"]["targets"]["kart"]["sprite"]["keyframes"],
              parsed(R"([[0, "flag"], [1, null], [2, null]])"));
}

TEST(AnimationManagerTest, ClipsAreOnlyPlaceholders) {
    ecs::animation::AnimationManager manager;
    const lang::Identifier intro("intro");
    EXPECT_EQ(manager.find(intro), nullptr);
    // Looking up an unknown name creates nothing, as the null above shows; the placeholder has to
    // be asked for, and is then found under the same identifier.
    ecs::resource::AssetBase* record = manager.createPlaceholder(intro);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(manager.find(intro), record);
    // The record comes from this manager, which is what allows the cast to its Record type. The
    // clip it holds exists but is empty, so a user of it need not check for null.
    const auto* clip = static_cast<ecs::animation::AnimationManager::Record*>(record)->get();
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->hasTimelines());
    EXPECT_EQ(ecs::animation::Clip::assetType().text(), "animation::Clip");
}

TEST(AnimationJSONTest, SpriteNamesResolveOnlyThroughTheResolverOfTheLoad) {
    // Relies on no resolver being left over from an earlier test, as the shared instance outlives
    // each of them.
    EXPECT_FALSE(isResourcesAvailable());
    {
        // A scope over null still counts as having resources. The name "flag" is then looked up
        // and gives null, so availability says nothing about whether a sprite will be found.
        LoaderScope none(nullptr);
        EXPECT_TRUE(isResourcesAvailable());
        Interface animations;
        ASSERT_TRUE(loadAnimationJSON(
            &animations, oneTimeline("sprite", R"({"type": "DiscreteSprite", "keyframes": [[0, "flag"]]})")));
        EXPECT_EQ(
            static_cast<TimelineDiscrete<game::Sprite*>*>(onlyTimeline(animations))->keyframes()[0].value,
            nullptr);
    }
    EXPECT_FALSE(isResourcesAvailable()) << "the scope clears the resolver";
}

TEST(AnimationJSONTest, ARegisteredPairIsNotReplaced) {
    support::LogCapture log;
    // A separate resource, not the shared instance, so the registration tried here cannot reach
    // other tests.
    ecs::mockup::AnimationResource resource;
    // The pair is taken from construction on. The handler offered is the one for float2, so a
    // replacement would be visible in the comparison below.
    EXPECT_FALSE(resource.setLoadHandler(
        "sprite", "CurveFloat", {&resource, &ecs::mockup::AnimationResource::handleLoadCurveFloat2}));
    EXPECT_EQ(
        log.count(lang::log::PRIORITY_ERROR, "",
                  "Animation::Resource::setLoader( sprite, CurveFloat, ? ) - Error: Loader for this type and "
                  "usage already exists.\n"),
        1);
    // Handlers compare by object and method, so the expected one is built on this same resource.
    EXPECT_TRUE(resource.findLoadHandler("sprite", "CurveFloat") ==
                ecs::mockup::AnimationResource::KeyframeReader(
                    &resource, &ecs::mockup::AnimationResource::handleLoadCurveFloat));
    // For a type nobody registered the lookup gives an empty handler, which converts to false; a
    // caller has to test it before calling.
    EXPECT_FALSE(resource.findLoadHandler("alpha", "Spline"));
}

} // namespace
