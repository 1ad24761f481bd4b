#include "ResourceSupport.h"

#include <ecs/Bundle.h>
#include <ecs/BundleSystem.h>
#include <gtest/gtest.h>
#include <io/IOException.h>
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
        ecs::host::getComponentFactory().registerCreator("test::BundleProbe", &createBundleProbe);
    }

    /// A detached entity read from `json`.
    static Ptr<ecs::Entity> read(const std::string& json) {
        Ptr<ecs::Entity> entity = new ecs::Entity;
        entity->deserialize(parsed(json));
        return entity;
    }
};

TEST_F(BundleComponent, ANamedBundleBuildsIntoItsEntityAndIsAnnouncedBeforeStart) {
    write("outer.json", R"({"name": "b", "comps": [{"type": "test::BundleProbe"}],
                            "children": [{"name": "nested", "bundle": "inner.json"}]})");
    write("inner.json", R"({"name": "inner", "comps": [{"type": "test::BundleProbe"}],
                            "children": [{"name": "leaf", "comps": [{"type": "test::Probe"}]}]})");
    const Ptr<ecs::Entity> entity = read(R"({"name": "a", "bundle": "outer.json", "data": {"x": 1}})");
    const auto* nested = static_cast<EntityBundle*>(entity->findComponent(EntityBundle::TYPE));
    ASSERT_NE(nested, nullptr);
    EXPECT_TRUE(nested->loadPending());
    EXPECT_EQ(nested->name(), "a");
    EXPECT_EQ(nested->filename(), "outer.json");
    EXPECT_EQ(nested->data(), parsed(R"({"x": 1})"));

    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(entity->name(), "b");
    EXPECT_FALSE(nested->loadPending());
    EXPECT_EQ(test::journal(), (Journal{"attach b", "attach inner", "attach leaf", "bundle-attached b",
                                        "bundle-attached inner", "start b", "start inner", "start leaf"}));
    EXPECT_EQ(entity->components().size(), 2u); // the nested bundle stays the record; no second one
    EXPECT_EQ(bundleSystem()->components().size(), 2u);
}

TEST_F(BundleComponent, BundlesAreAnnouncedOnceInJoiningOrder) {
    Journal order;
    const Ptr<ecs::Entity> parent = read(R"({"name": "p", "children": [
        {"name": "a", "comps": [{"type": "ecs::Bundle"}, {"type": "test::BundleProbe"}]},
        {"name": "b", "comps": [{"type": "ecs::Bundle"}, {"type": "test::BundleProbe"}]},
        {"name": "c", "comps": [{"type": "ecs::Bundle"}, {"type": "test::BundleProbe"}]}]})");
    m_root->addChild(parent.get());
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
    brief->detachFromParent();
    ecs::flushEntityEvents();
    EXPECT_TRUE(system->pending().empty());
    EXPECT_EQ(system->components().size(), 3u);
}

TEST_F(BundleComponent, FlushAttachedBundlesCountsAndEmptiesThePendingList) {
    auto* const system = bundleSystem();
    Ptr<EntityBundle> a = new BundleComponent, b = new BundleComponent, c = new EntityBundle;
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
    EXPECT_EQ(system->components()[1].get(), c.get());
    for (EntityBundle* bundle : {a.get(), b.get(), c.get()}) {
        system->remove(bundle);
    }
    EXPECT_TRUE(system->components().empty());
}

TEST_F(BundleComponent, PropsMergeNearerAncestorsFirstUpToTheFirstAttachedOne) {
    const Ptr<ecs::Entity> great =
        read(R"({"name": "great", "comps": [{"type": "ecs::Bundle", "data": {"data": {"z": 9}}}]})");
    const Ptr<ecs::Entity> grand =
        read(R"({"name": "grand", "comps": [{"type": "ecs::Bundle", "data": {"data": {"y": 3}}}]})");
    const Ptr<ecs::Entity> parent = read(R"({"name": "parent", "comps": [
        {"type": "ecs::Bundle", "data": {"data": {"x": 2, "y": 2}}}, {"type": "ecs::Bundle", "data": {"data": {"w": 5}}}]})");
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
    ecs::flushEntityEvents();
    const Ptr<ecs::Entity> parent =
        read(R"({"name": "parent", "comps": [{"type": "ecs::Bundle", "data": {"data": {"x": 2, "y": 2}}}]})");
    const Ptr<ecs::Entity> child =
        read(R"({"name": "child", "comps": [{"type": "ecs::Bundle", "data": {"data": {"x": 1}}}]})");
    child->setParent(parent.get());
    parent->setParent(grand.get()); // attaching: its parent is the attached grandparent
    EXPECT_EQ(static_cast<EntityBundle*>(child->findComponent(EntityBundle::TYPE))->getProps(),
              parsed(R"({"x": 2, "y": 3})"));
    ecs::flushEntityEvents();
}

TEST_F(BundleComponent, OverridesReachTheNestedBundle) {
    write("label.json", R"({"name": "label", "props": {"text": "test::Recorder.text"},
                            "comps": [{"type": "test::Recorder", "data": {"text": "?"}}]})");
    const Ptr<ecs::Entity> entity = read(R"({"bundle": "label.json", "data": {"text": "Go"}})");
    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(static_cast<test::Recorder*>(entity->findComponent(test::Recorder::TYPE))->data,
              parsed(R"({"text": "Go"})"));
}

TEST_F(BundleComponent, ABundleThatFailedToLoadIsTriedAgainAtTheNextAttach) {
    const Ptr<ecs::Entity> entity = read(R"({"name": "later", "bundle": "later.json"})");
    m_root->addChild(entity.get());
    EXPECT_THROW(ecs::flushEntityEvents(), io::IOException);
    ecs::flushEntityEvents();
    EXPECT_EQ(entity->name(), "later");

    write("later.json", R"({"name": "loaded", "children": [{"name": "part"}]})");
    entity->detachFromParent();
    ecs::flushEntityEvents();
    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(entity->name(), "loaded");

    entity->detachFromParent();
    ecs::flushEntityEvents();
    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    int children = 0;
    for (const ecs::Entity* child = entity->firstChild(); child; child = child->nextSibling()) {
        ++children;
    }
    EXPECT_EQ(children, 1); // built once
}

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
    ecs::host::detail::setRootEntity(m_root.get());
}

} // namespace
