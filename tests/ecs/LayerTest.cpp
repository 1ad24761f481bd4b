/*
 * Exercises layers together with the layer system, which stores one depth per layer name and lists
 * attached entities under the name of their layer. The fixture installs a LayerSystem of its own
 * for each test and records the LAYER_CHANGED deliveries. Depths are set and read through global
 * events, or through calls on an entity or a layer. Attaching and detaching go through the entity
 * event queue, so the tests flush it before they look at the lists, while a rename is expected to
 * show at once.
 */
#include "SceneSupport.h"

#include <ecs/Layer.h>
#include <ecs/LayerSystem.h>
#include <ecs/Renderable.h>
#include <lang/EventLink.h>
#include <string>
#include <support/JSONText.h>
#include <support/LogCapture.h>
#include <vector>

namespace {

using ecs::Entity;
using ecs::Layer;
using ecs::LayerSystem;
using lang::Identifier;
using lang::Ptr;

/// A drawable that draws nothing: a component of another type than ecs::Layer.
class Drawable : public ecs::Renderable {
public:
    // The warnings expected further down quote this name, so the two must change together.
    static inline const ecs::TypeIdentifier TYPE{"test::LayerlessDrawable"};
    lang::Identifier type() const override { return TYPE; }
    void render(gr::Context&, const math::Transform&) override {}
    void getOBB2D(math::OBB2D*, bool*) const override {}
};

// A listener overwrites `z` in place. When none answers, the starting value comes back, so
// depthOf("ui", 7) gives 7 without a layer system and 0 with one that has no depth for "ui".
int depthOf(const Identifier& layer, int z = 0) {
    lang::event::call(LayerSystem::GET_LAYER_Z, layer, z);
    return z;
}

class LayerTest : public test::SceneTest {
protected:
    void addSystems() override {
        SceneTest::addSystems();
        m_layers = new LayerSystem;
        ecs::host::addSystem(LayerSystem::TYPE, m_layers.get());
    }

    /// An attached child of the root named `name` with a layer named `layer`.
    Entity* layered(const std::string& name, const char* layer) {
        Entity* entity = m_root->addChild(new Entity(name));
        entity->addComponent(new Layer(layer));
        // Delivers the queued attach, so that the system already lists the entity when the caller
        // gets it.
        ecs::flushEntityEvents();
        return entity;
    }

    /// Counts the LAYER_CHANGED deliveries and keeps the names they carried.
    std::vector<std::string> m_changes;
    // Declared after m_changes and therefore destroyed before it, as the callback appends to that
    // vector.
    Ptr<lang::event::Link> m_changed = lang::event::listen(
        Layer::LAYER_CHANGED, [this](Layer* layer) { m_changes.push_back(layer->layer().text()); });
    Ptr<LayerSystem> m_layers;
};

TEST_F(LayerTest, DepthsReadBackTheLastValueSetAndZeroForNamesNeverSet) {
    lang::event::call(LayerSystem::SET_LAYER_Z, Identifier("debug"), 65536);
    lang::event::call(LayerSystem::SET_LAYER_Z, Identifier("popup0"), 60000);
    // Setting a name again replaces its depth, so three calls leave two entries. Reading the unset
    // "default" below must not add a third.
    lang::event::call(LayerSystem::SET_LAYER_Z, Identifier("popup0"), 60002);

    EXPECT_EQ(depthOf("debug"), 65536);
    EXPECT_EQ(depthOf("popup0"), 60002);
    EXPECT_EQ(depthOf("default", 7), 0) << "a name never set is 0, whatever the caller held";
    EXPECT_EQ(m_layers->depths().size(), 2u);
}

TEST_F(LayerTest, WithoutALayerSystemTheCallersDepthStands) {
    ecs::host::reset();
    // The fixture holds its own reference to the system, which has to go as well, or the system
    // would outlive the reset.
    m_layers = nullptr;
    lang::event::call(LayerSystem::SET_LAYER_Z, Identifier("ui"), 300);
    EXPECT_EQ(depthOf("ui", 7), 7);

    const Ptr<Layer> layer = new Layer("ui");
    int z = 9;
    bool found = false;
    // The layer itself still answers, so `found` turns true, but with no system to supply a depth
    // the 9 stays.
    layer->call(Layer::GET_LAYER_Z, z, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(z, 9);
}

TEST_F(LayerTest, LayersAnswerTheirNameAndTheDepthOfIt) {
    lang::event::call(LayerSystem::SET_LAYER_Z, Identifier("ui"), 300);
    Entity* entity = layered("page", "ui");

    Identifier name;
    bool found = false;
    entity->call(Layer::GET_LAYER, name, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(name, Identifier("ui"));

    int z = 0;
    // Cleared again so that the second query has to set it by itself.
    found = false;
    entity->call(Layer::GET_LAYER_Z, z, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(z, 300);
}

TEST_F(LayerTest, SettingADepthThroughAnEntitySetsTheNamePassed) {
    Entity* entity = layered("page", "ui");
    // The entity's own layer is "ui", yet the depth goes to the name in the call and "ui" stays at
    // 0.
    entity->call(Layer::SET_LAYER_Z, Identifier("popup1"), 60001);
    EXPECT_EQ(depthOf("popup1"), 60001);
    EXPECT_EQ(depthOf("ui"), 0);
}

TEST_F(LayerTest, RenamingAnAttachedLayerMovesItsEntityToTheNewList) {
    Entity* entity = layered("page", "ui");
    // Attaching has already reported "ui"; dropping that leaves just the delivery caused by the
    // rename.
    m_changes.clear();
    auto* layer = static_cast<Layer*>(entity->findComponent(Layer::TYPE));

    layer->setLayer("popup1");

    EXPECT_EQ(m_changes, (std::vector<std::string>{"popup1"}));
    EXPECT_TRUE(m_layers->members("ui").empty());
    EXPECT_EQ(m_layers->members("popup1"), (std::vector<Entity*>{entity}));
    // The layer changes lists without joining the system a second time.
    EXPECT_EQ(m_layers->components().size(), 1u);
}

// The Ptr keeps the entity alive while it has no parent. Attaching then reports once, with the
// name held at that moment, so "ui" never appears in the deliveries.
TEST_F(LayerTest, RenamingADetachedLayerTellsNobodyUntilItAttaches) {
    const Ptr<Entity> entity = new Entity("page");
    auto* layer = new Layer("ui");
    entity->addComponent(layer);
    layer->setLayer("popup1");
    EXPECT_TRUE(m_changes.empty());

    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(m_changes, (std::vector<std::string>{"popup1"}));
    EXPECT_EQ(m_layers->members("popup1"), (std::vector<Entity*>{entity.get()}));
}

TEST_F(LayerTest, ALayerWithAnEmptyNameJoinsButIsListedNowhere) {
    for (const Identifier& empty : {Identifier(), Identifier("")}) {
        Entity* entity = m_root->addChild(new Entity("nameless"));
        entity->addComponent(new Layer(empty));
        ecs::flushEntityEvents();

        EXPECT_EQ(m_layers->components().size(), 1u) << empty.text();
        EXPECT_TRUE(m_layers->members(empty).empty());
        // Starts at 5 to show that the answer 0 is really written for an empty name.
        int z = 5;
        bool found = false;
        entity->call(Layer::GET_LAYER_Z, z, found);
        EXPECT_EQ(z, 0);
        // Takes the entity out again, so that the next round also counts one component.
        entity->detachFromParent();
        ecs::flushEntityEvents();
    }
}

TEST_F(LayerTest, TwoLayersOfOneNameListTheEntityOnceAndEitherLeavingUnlistsIt) {
    Entity* entity = layered("page", "ui");
    auto* second = new Layer("ui");
    entity->addComponent(second);
    ecs::flushEntityEvents();
    EXPECT_EQ(m_layers->members("ui"), (std::vector<Entity*>{entity}));

    // The first layer still carries "ui" and stays a component of the system, but the entity goes
    // off the list with whichever of the two leaves.
    entity->removeComponent(second);
    ecs::flushEntityEvents();
    EXPECT_TRUE(m_layers->members("ui").empty());
    EXPECT_EQ(m_layers->components().size(), 1u);
}

TEST_F(LayerTest, DetachingTakesTheEntityOffItsList) {
    Entity* entity = layered("page", "ui");
    entity->detachFromParent();
    ecs::flushEntityEvents();
    EXPECT_TRUE(m_layers->members("ui").empty());
    EXPECT_TRUE(m_layers->components().empty());
}

TEST_F(LayerTest, OtherComponentsAreRefusedWithAWarning) {
    support::LogCapture log;
    const Ptr<Drawable> drawable = new Drawable;
    // Handed over directly, without an entity, so that just the type check in add and remove is at
    // work. Each refusal logs one warning.
    m_layers->add(drawable.get());
    m_layers->remove(drawable.get());

    EXPECT_TRUE(m_layers->components().empty());
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "LayerSystem",
                        "Trying to add Component type of test::LayerlessDrawable to LayerSystem. Only Layers "
                        "are supported"),
              1);
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "LayerSystem",
                        "Trying to remove Component type of test::LayerlessDrawable from LayerSystem. Only "
                        "Layers are supported"),
              1);
}

TEST_F(LayerTest, ALayerOfAnotherSystemIsNotListedOnRename) {
    Entity* entity = layered("page", "ui");
    // This system is never added to the host. The rename must reach the one that the layer joined
    // and leave this one empty.
    const Ptr<LayerSystem> other = new LayerSystem;
    static_cast<Layer*>(entity->findComponent(Layer::TYPE))->setLayer("popup0");
    EXPECT_TRUE(other->components().empty());
    EXPECT_EQ(m_layers->members("popup0"), (std::vector<Entity*>{entity}));
}

TEST_F(LayerTest, IsMadeByNameAndReadsItsNameAsAString) {
    const Ptr<ecs::Component> component = ecs::host::getComponentFactory().create("ecs::Layer");
    ASSERT_NE(component, nullptr);
    component->deserializeBase(support::parsed(R"({"layer": "popup0"})"));
    EXPECT_EQ(static_cast<Layer&>(*component).layer(), Identifier("popup0"));
    // A layer made without a name is on "default".
    EXPECT_EQ(Layer().layer(), Identifier("default"));
}

} // namespace
