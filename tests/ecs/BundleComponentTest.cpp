/*
 * Puts bundle components through real entity trees. An entity whose JSON has a "bundle" key loads
 * that file when its queued attach is flushed, builds the content into itself and hears an
 * announcement before anything starts. Most tests write files through the fixture, hang entities
 * under m_root and call flushEntityEvents, because adding and detaching only queue the work.
 * Probes write to one shared journal, so an expected list fixes the order of steps as well as
 * their number, while log captures cover failed loads, refused nesting and teardown.
 */
#include "ResourceSupport.h"

#include <ecs/Bundle.h>
#include <ecs/BundleSystem.h>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <support/JSONText.h>
#include <support/LogCapture.h>

namespace {

using EntityBundle = ecs::Bundle;
using lang::Ptr;
using support::parsed;
using Journal = std::vector<std::string>;

/// A probe that also writes "bundle-attached <entity>" when its entity hears that its bundle attached.
class BundleProbe : public test::Probe {
public:
    // The base probe writes its "attach" and "start" entries to the same journal, so one list
    // shows where the announcement falls between them.
    BundleProbe() { registerHandler(EntityBundle::BUNDLE_ATTACHED, {this, &BundleProbe::attached}); }

private:
    void attached(ecs::Entity* entity) { test::journal().push_back("bundle-attached " + entity->name()); }
};

lang::Ptr<ecs::Component> createBundleProbe() {
    return new BundleProbe;
}

class BundleComponent : public test::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        // Lets the type string be used in "comps". A type without a creator fails the build, as
        // "test::Nope" does further down.
        ecs::host::getComponentFactory().registerCreator("test::BundleProbe", &createBundleProbe);
    }

    /// A detached entity read from `json`.
    static Ptr<ecs::Entity> read(const std::string& json) {
        // Reading only records the bundle's file name; the file is opened at attach. That is why
        // tests may read an entity before its file exists. The Ptr owns the entity from the start,
        // so a throw from deserialize releases it.
        Ptr<ecs::Entity> entity = new ecs::Entity;
        entity->deserialize(parsed(json));
        return entity;
    }
};

// Two levels of nesting in a single flush: "a" takes outer.json and becomes "b", whose child
// "nested" takes inner.json and becomes "inner" with the child "leaf". The journal must show three
// attaches, then two announcements, then three starts. "leaf" carries a plain probe, so it adds no
// announcement.
TEST_F(BundleComponent, ANamedBundleBuildsIntoItsEntityAndIsAnnouncedBeforeStart) {
    write("outer.json", R"({"name": "b", "comps": [{"type": "test::BundleProbe"}],
                            "children": [{"name": "nested", "bundle": "inner.json"}]})");
    write("inner.json", R"({"name": "inner", "comps": [{"type": "test::BundleProbe"}],
                            "children": [{"name": "leaf", "comps": [{"type": "test::Probe"}]}]})");
    const Ptr<ecs::Entity> entity = read(R"({"name": "a", "bundle": "outer.json", "data": {"x": 1}})");
    const auto* nested = static_cast<EntityBundle*>(entity->findComponent(EntityBundle::TYPE));
    ASSERT_NE(nested, nullptr);
    EXPECT_TRUE(nested->loadPending());
    // Until the load, the component reports the name of the entity that holds the slot; the name
    // in the file replaces the entity's name at attach.
    EXPECT_EQ(nested->name(), "a");
    EXPECT_EQ(nested->filename(), "outer.json");
    EXPECT_EQ(nested->data(), parsed(R"({"x": 1})"));

    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(entity->name(), "b");
    EXPECT_FALSE(nested->loadPending());
    EXPECT_EQ(test::journal(), (Journal{"attach b", "attach inner", "attach leaf", "bundle-attached b",
                                        "bundle-attached inner", "start b", "start inner", "start leaf"}));
    // The two are the bundle component and the probe that came from outer.json.
    EXPECT_EQ(entity->components().size(), 2u); // the nested bundle stays the record; no second one
    EXPECT_EQ(bundleSystem()->components().size(), 2u);
}

// These bundles name no file, yet they are announced too, in the order in which their entities
// joined. The parent has no bundle and so does not appear in the journal.
TEST_F(BundleComponent, BundlesAreAnnouncedOnceInJoiningOrder) {
    Journal order;
    const Ptr<ecs::Entity> parent = read(R"({"name": "p", "children": [
        {"name": "a", "comps": [{"type": "ecs::Bundle"}, {"type": "test::BundleProbe"}]},
        {"name": "b", "comps": [{"type": "ecs::Bundle"}, {"type": "test::BundleProbe"}]},
        {"name": "c", "comps": [{"type": "ecs::Bundle"}, {"type": "test::BundleProbe"}]}]})");
    m_root->addChild(parent.get());
    // Cleared after addChild, so that the list compared below holds just what the flush wrote.
    test::journal().clear();
    ecs::flushEntityEvents();
    EXPECT_EQ(test::journal(),
              (Journal{"attach a", "attach b", "attach c", "bundle-attached a", "bundle-attached b",
                       "bundle-attached c", "start a", "start b", "start c"}));

    const Ptr<ecs::Entity> brief = read(R"({"name": "d", "comps": [{"type": "ecs::Bundle"}]})");
    ecs::flushEntityEvents();
    m_root->addChild(brief.get());
    auto* const system = bundleSystem();
    ASSERT_EQ(system->flushAttachedBundles(), 0); // nothing attached yet: the attach is queued
    // Leaving before the flush means that "d" must not end up pending or joined: the system keeps
    // the three members a, b and c from the first half.
    brief->detachFromParent();
    ecs::flushEntityEvents();
    EXPECT_TRUE(system->pending().empty());
    EXPECT_EQ(system->components().size(), 3u);
}

// Feeds the system directly, without entities. The pending list goes a, b, then c, loses b and
// gets it back at the end, so the first flush counts 3 and the second finds nothing. Flushing
// empties the pending list but leaves the members in place.
TEST_F(BundleComponent, FlushAttachedBundlesCountsAndEmptiesThePendingList) {
    auto* const system = bundleSystem();
    Ptr<EntityBundle> a = new EntityBundle, b = new EntityBundle, c = new EntityBundle;
    system->add(a.get());
    system->add(b.get());
    const Ptr<test::Probe> probe = new test::Probe;
    system->add(probe.get()); // not a bundle: ignored
    system->add(c.get());
    system->remove(b.get());
    system->add(b.get());
    EXPECT_EQ(system->flushAttachedBundles(), 3);
    EXPECT_EQ(system->flushAttachedBundles(), 0);
    EXPECT_EQ(system->components().size(), 3u);
    // Removing and adding b again moved it behind c, so the order is a, c, b and index 1 holds c.
    EXPECT_EQ(system->components()[1].get(), c.get());
    for (EntityBundle* bundle : {a.get(), b.get(), c.get()}) {
        system->remove(bundle);
    }
    EXPECT_TRUE(system->components().empty());
}

// Follows how one result is merged: the child gives x=1, the parent overrides it with x=2 and adds
// y=2, its second bundle component adds w=5, the grandparent turns y into 3 and the
// great-grandparent adds z=9. Every bundle component of an entity counts, not just the first.
TEST_F(BundleComponent, PropsMergeNearerAncestorsFirstUpToTheFirstAttachedOne) {
    const Ptr<ecs::Entity> great =
        read(R"({"name": "great", "comps": [{"type": "ecs::Bundle", "data": {"data": {"z": 9}}}]})");
    const Ptr<ecs::Entity> grand =
        read(R"({"name": "grand", "comps": [{"type": "ecs::Bundle", "data": {"data": {"y": 3}}}]})");
    const Ptr<ecs::Entity> parent = read(R"({"name": "parent", "comps": [
        {"type": "ecs::Bundle", "data": {"data": {"x": 2, "y": 2}}}, {"type": "ecs::Bundle", )"
        R"("data": {"data": {"w": 5}}}]})");
    const Ptr<ecs::Entity> child =
        read(R"({"name": "child", "comps": [{"type": "ecs::Bundle", "data": {"data": {"x": 1}}}]})");
    grand->setParent(great.get());
    parent->setParent(grand.get());
    child->setParent(parent.get());
    const auto* bundle = static_cast<EntityBundle*>(child->findComponent(EntityBundle::TYPE));
    // All detached: every ancestor is read, the farthest wins.
    EXPECT_EQ(bundle->getProps(), parsed(R"({"x": 2, "y": 3, "w": 5, "z": 9})"));
}

TEST_F(BundleComponent, PropsStopAtTheFirstAttachedAncestor) {
    const Ptr<ecs::Entity> great =
        read(R"({"name": "great", "comps": [{"type": "ecs::Bundle", "data": {"data": {"z": 9}}}]})");
    const Ptr<ecs::Entity> grand =
        read(R"({"name": "grand", "comps": [{"type": "ecs::Bundle", "data": {"data": {"y": 3}}}]})");
    grand->setParent(great.get());
    m_root->addChild(great.get());
    // The upper two entities must be attached before the lower two are hung below them; were they
    // still detached, the merge would go on to "great" and pick up z=9.
    ecs::flushEntityEvents();
    const Ptr<ecs::Entity> parent =
        read(R"({"name": "parent", "comps": [{"type": "ecs::Bundle", "data": {"data": {"x": 2, "y": 2}}}]})");
    const Ptr<ecs::Entity> child =
        read(R"({"name": "child", "comps": [{"type": "ecs::Bundle", "data": {"data": {"x": 1}}}]})");
    child->setParent(parent.get());
    parent->setParent(grand.get()); // attaching: its parent is the attached grandparent
    // The attached grandparent is still read, which gives y=3, but the walk ends with it, so z is
    // absent. The parent's own attach is queued at this point and does not stop the walk at the
    // parent.
    EXPECT_EQ(static_cast<EntityBundle*>(child->findComponent(EntityBundle::TYPE))->getProps(),
              parsed(R"({"x": 2, "y": 3})"));
    // Delivers the attach that setParent queued, so that it is not left over for the teardown.
    ecs::flushEntityEvents();
}

// The "data" next to "bundle" supplies the overrides. The alias "text" points at the recorder's
// "text", so "?" becomes "Go" while the file is built. The recorder is looked up on the entity
// itself, because the root of the file is built into it rather than below it.
TEST_F(BundleComponent, OverridesReachTheNestedBundle) {
    write("label.json", R"({"name": "label", "props": {"text": "test::Recorder.text"},
                            "comps": [{"type": "test::Recorder", "data": {"text": "?"}}]})");
    const Ptr<ecs::Entity> entity = read(R"({"bundle": "label.json", "data": {"text": "Go"}})");
    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(static_cast<test::Recorder*>(entity->findComponent(test::Recorder::TYPE))->data,
              parsed(R"({"text": "Go"})"));
}

TEST_F(BundleComponent, BadNestedContentFailsItsEntityAloneAndLeavesNothingBehind) {
    // Each case: the content of the nested bundle file (none: no such file) and a part of the ERROR that
    // names the cause.
    const struct {
        const char* content;
        const char* cause;
    } cases[] = {
        {nullptr, "No such file"},
        {R"({"name": "inner", "children": [{"name": "part"}], "comps": [)", "JSON"},
        {R"({"children": [{"name": "part"}], "comps": [{"type": "test::Probe"}, {"type": "test::Nope"}]})",
         "Failed to find component: \"test::Nope\""},
        {R"({"children": [{"name": "part"}], "comps": [{"type": "ecs::ResourceScope",
             "data": {"sheets": ["nosheet.json"]}}]})",
         "nosheet.json"},
        {R"({"comps": [{"type": "ecs::ResourceScope",
             "data": {"fonts": [{"type": "bitmap", "id": "f", "filename": "nofont.fnt"}]}}]})",
         "nofont.fnt"},
        {R"({"comps": [{"type": "ecs::ResourceScope",
             "data": {"audioclips": [{"id": "c", "stream": false, "filename": "noclip.wav"}]}}]})",
         "noclip.wav"},
        {R"({"comps": [{"type": "ecs::ResourceScope", "data": {"systems": [{"type": "test::NoSystem"}]}}]})",
         "Failed to find system: \"test::NoSystem\""},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "no file");
        // Numbered names run from inner1.json to inner7.json, so a file written for one case
        // cannot serve another. The first case writes nothing, which leaves inner1.json missing.
        const std::string file = "inner" + std::to_string(++number) + ".json";
        if (c.content) {
            write(file, c.content);
        }
        // The raw strings supply the quotes around the file name; the second case reads {"name":
        // "slot", "bundle": "inner2.json"}.
        const Ptr<ecs::Entity> slot = read(R"({"name": "slot", "bundle": ")" + file + R"("})");
        m_root->addChild(slot.get());
        // Queued behind the failing slot in the same flush, so its "attach" and "start" entries
        // prove that the failure did not cut the flush short.
        const Ptr<ecs::Entity> good = probed("good");
        m_root->addChild(good.get());
        test::journal().clear();

        support::LogCapture log;
        ASSERT_NO_THROW(ecs::flushEntityEvents());
        std::vector<std::string> errors;
        for (const lang::log::Event& record : log.records) {
            if (record.priority == lang::log::PRIORITY_ERROR && record.tag == "Entity") {
                errors.push_back(record.message);
            }
        }
        // Must be an ASSERT, since errors[0] is read next and would be out of range on an empty
        // list.
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        EXPECT_NE(
            errors[0].find("Entity \"slot\" could not attach and stays detached: Failed to build bundle \"" +
                           file + "\""),
            std::string::npos)
            << errors[0];
        EXPECT_NE(errors[0].find(c.cause), std::string::npos) << errors[0];
        EXPECT_EQ(test::journal(), (Journal{"attach good", "start good"})) << "the rest of the flush goes on";
        EXPECT_EQ(slot->state(), ecs::Entity::DETACHED);
        // Several cases list a child "part" or a valid component ahead of the broken element;
        // either would show up in this dump if a half-finished build were kept.
        EXPECT_EQ(test::dump(slot.get()), "slot{ecs::Bundle;}") << "nothing of the bundle stays behind";
        // A failed load keeps the request open, and the retry at a later attach depends on that.
        EXPECT_TRUE(static_cast<EntityBundle*>(slot->findComponent(EntityBundle::TYPE))->loadPending());
        slot->detachFromParent();
        good->detachFromParent();
        ecs::flushEntityEvents();
    }
}

// Three attaches of one entity: the first finds no file and leaves the name "later", the second
// finds the file and builds it, and the third must not build again.
TEST_F(BundleComponent, ABundleThatFailedToLoadIsTriedAgainAtTheNextAttach) {
    const Ptr<ecs::Entity> entity = read(R"({"name": "later", "bundle": "later.json"})");
    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(entity->name(), "later");
    EXPECT_EQ(entity->state(), ecs::Entity::DETACHED);

    write("later.json", R"({"name": "loaded", "children": [{"name": "part"}]})");
    // The failed entity is taken out and the detach flushed before it is added again, so that the
    // next flush sees a new attach.
    entity->detachFromParent();
    ecs::flushEntityEvents();
    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(entity->name(), "loaded");
    EXPECT_EQ(entity->state(), ecs::Entity::STARTED);

    entity->detachFromParent();
    ecs::flushEntityEvents();
    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    // A second build would have added another "part" child.
    EXPECT_EQ(test::dump(entity.get()), "loaded{ecs::Bundle;}[part{}]") << "built once";
}

// Bundles that would recurse without end are refused by the bundle component itself, which logs
// under the tag "Bundle". Unlike a broken file, a refusal does not fail the attach, so the outer
// entities still start.
TEST_F(BundleComponent, ABundleThatContainsItselfOrNestsTooDeepIsRefused) {
    write("a.json", R"({"name": "a", "children": [{"name": "b-slot", "bundle": "b.json"}]})");
    write("b.json", R"({"name": "b", "children": [{"name": "a-slot", "bundle": "a.json"}]})");
    write("self.json", R"({"name": "self", "children": [{"name": "again", "bundle": "self.json"}]})");
    // Links d0.json to d39.json, each naming the next, with an empty d40.json as the end. From
    // d0.json, the files up to d31.json make 32 levels; d32.json would be the 33rd and is refused,
    // so the rest of the chain is not reached.
    for (int depth = 0; depth < 40; ++depth) {
        write("d" + std::to_string(depth) + ".json",
              R"({"children": [{"name": "n", "bundle": "d)" + std::to_string(depth + 1) + R"(.json"}]})");
    }
    write("d40.json", "{}");
    const struct {
        const char* file;
        const char* error;
    } cases[] = {
        {"a.json", "Bundle \"a.json\" of entity \"a-slot\" contains itself: a.json -> b.json -> a.json"},
        {"self.json", "Bundle \"self.json\" of entity \"again\" contains itself: self.json -> self.json"},
        {"d0.json", "Bundle \"d32.json\" of entity \"n\" is nested more than 32 deep: d0.json -> d1.json -> "
                    "d2.json -> d3.json -> d4.json -> d5.json -> d6.json -> d7.json -> d8.json -> d9.json -> "
                    "d10.json -> d11.json -> d12.json -> d13.json -> d14.json -> d15.json -> d16.json -> "
                    "d17.json -> d18.json -> d19.json -> d20.json -> d21.json -> d22.json -> d23.json -> "
                    "d24.json -> d25.json -> d26.json -> d27.json -> d28.json -> d29.json -> d30.json -> "
                    "d31.json -> d32.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Ptr<ecs::Entity> top = new ecs::Entity("top");
        top->deserialize(parsed(std::string(R"({"bundle": ")") + c.file + "\"}"));
        support::LogCapture log;
        m_root->addChild(top.get());
        ecs::flushEntityEvents();
        EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Bundle", c.error), 1);
        // Counts errors under every tag, so a refusal that also made an outer bundle or entity
        // report a failure would be noticed.
        int errors = 0;
        for (const lang::log::Event& record : log.records) {
            errors += record.priority == lang::log::PRIORITY_ERROR;
        }
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(top->state(), ecs::Entity::STARTED) << "the rest of the scene stands";
        top->detachFromParent();
        ecs::flushEntityEvents();
    }
}

/// A component whose detach fails.
class FailingDetach : public ecs::Component {
public:
    void onDetach() override { throw lang::Exception(lang::Format("cannot let go")); }
};

// Sets up three ways for a teardown to go wrong: an attached entity whose detach throws, a queued
// attach whose file exists and a queued attach whose file is missing. The reset must not throw,
// must empty the host and must leave all three entities detached.
TEST_F(BundleComponent, TeardownLoadsNothingAndAlwaysCompletes) {
    const Ptr<ecs::Entity> stubborn = new ecs::Entity("stubborn");
    stubborn->addComponent(new FailingDetach);
    m_root->addChild(stubborn.get());
    ecs::flushEntityEvents();
    write("pending.json", R"({"name": "pending"})");
    const Ptr<ecs::Entity> pending = read(R"({"name": "slot", "bundle": "pending.json"})");
    m_root->addChild(pending.get()); // its attach is still queued as the scene goes
    const Ptr<ecs::Entity> missing = read(R"({"name": "gap", "bundle": "missing.json"})");
    m_root->addChild(missing.get());

    support::LogCapture log;
    ASSERT_NO_THROW(ecs::host::reset());
    EXPECT_EQ(ecs::host::getEntityRoot(), nullptr);
    EXPECT_TRUE(ecs::host::getSystems().empty());
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "host",
                        "A step failed while the scene was taken down: cannot let go"),
              1);
    int errors = 0;
    for (const lang::log::Event& record : log.records) {
        errors += record.priority == lang::log::PRIORITY_ERROR;
    }
    // The single error is the failed detach. Trying missing.json would have logged another, and
    // loading pending.json would have renamed "slot" to "pending".
    EXPECT_EQ(errors, 1) << "nothing was loaded on the way out";
    EXPECT_EQ(pending->name(), "slot");
    EXPECT_TRUE(static_cast<EntityBundle*>(pending->findComponent(EntityBundle::TYPE))->loadPending());
    for (const ecs::Entity* entity : {stubborn.get(), pending.get(), missing.get()}) {
        EXPECT_EQ(entity->state(), ecs::Entity::DETACHED) << entity->name();
    }
}

// The bare root carries no resource scope, so the search upwards from "lonely" finds nowhere to
// load from. Making it the root entity is enough to attach the tree; no flush is called before the
// log is checked.
TEST_F(BundleComponent, WithoutAScopeNothingIsBuiltAndTheReasonIsLogged) {
    const Ptr<ecs::Entity> root = new ecs::Entity("bare");
    const Ptr<ecs::Entity> entity = read(R"({"name": "lonely", "bundle": "x.json"})");
    root->addChild(entity.get());
    support::LogCapture log;
    ecs::host::detail::setRootEntity(root.get());
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Bundle",
                        "No resource scope above entity \"lonely\" to load bundle \"x.json\" from"),
              1);
    EXPECT_EQ(entity->firstChild(), nullptr);
    // Hands the host back the fixture's root before the local one goes out of scope.
    ecs::host::detail::setRootEntity(m_root.get());
}

} // namespace
