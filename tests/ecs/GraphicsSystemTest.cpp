/*
 * Draws small scenes through cameras, layers and the graphics system, and compares the order in
 * which entities are drawn. The fixture puts a recording context and the systems in place, and its
 * helpers attach layers, drawables and cameras. Then frame() updates world transforms, runs the
 * draw pass and returns the names collected in drawn(). Cameras go by ascending depth, the layers
 * of a camera by ascending layer depth, and drawables inside a layer by a key made from
 * camera-space z, with ties in tree order. The tests at the end look at what a camera tells the
 * context.
 */
#include "SceneSupport.h"

#include <cstdio>
#include <ecs/Camera.h>
#include <ecs/CameraManager.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/Layer.h>
#include <ecs/LayerSystem.h>
#include <ecs/Renderable.h>
#include <ecs/RenderableArray.h>
#include <ecs/Tag.h>
#include <ecs/Transform.h>
#include <gr/StubContext.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <limits>
#include <math/Transform.h>
#include <string>
#include <support/AllocationCount.h>
#include <support/JSONText.h>
#include <support/LogCapture.h>
#include <vector>

namespace {

using ecs::Camera;
using ecs::Entity;
using ecs::Layer;
using ecs::LayerSystem;
using lang::Identifier;
using lang::Ptr;
using Names = std::vector<std::string>;

/// The names of the entities drawn, in drawing order.
Names& drawn() {
    // One list for the whole program, so that render() can reach it without knowing the fixture.
    // It has to be cleared between tests and between frames.
    static Names names;
    return names;
}

/// A drawable that writes its entity's name to drawn() when it draws.
class Drawn : public ecs::Renderable {
public:
    static inline const ecs::TypeIdentifier TYPE{"test::Drawn"};
    // Registers for the graphics system by type; the component then joins that system when its
    // entity attaches, with no further call from the test.
    Drawn() { registerToSystem(ecs::GraphicsSystem::TYPE); }
    lang::Identifier type() const override { return TYPE; }
    void render(gr::Context&, const math::Transform&) override { drawn().push_back(getEntity()->name()); }
    void getOBB2D(math::OBB2D*, bool*) const override {}
};

/// A context that records how a camera sets it up.
class CameraContext : public gr::test::StubContext {
public:
    Names calls;

    void setRenderTarget(gr::Texture* target) override {
        calls.push_back(target ? "target" : "target screen");
    }
    void setViewTransform(const math::float4x4& view) override {
        // Passed on to the stub as well, so that viewTransform() can be read back later. The
        // perspective and orthographic calls are only noted.
        StubContext::setViewTransform(view);
        calls.push_back("view");
    }
    void setPerspectiveProjection(float fov, float front, float back, float aspect) override {
        char text[96];
        // %g drops trailing zeros, so the default values read "60 0.5 100 1.33". snprintf cuts the
        // text at the buffer's size and does not run past it.
        std::snprintf(text, sizeof text, "perspective %g %g %g %g", fov, front, back, aspect);
        calls.push_back(text);
    }
    void setOrthographicProjection() override { calls.push_back("orthographic"); }
    gr::Shader* createShader(const std::string& name, int flags) override {
        calls.push_back("shader " + name + " " + std::to_string(flags));
        // Hands back no shader, so a camera with a shader name has to attach and carry on with
        // null.
        return nullptr;
    }
    void setProjection(const math::float4x4& projection) override {
        StubContext::setProjection(projection);
        calls.push_back("projection");
    }
};

math::Transform at(float x, float y, float z) {
    math::Transform transform;
    // The translation stands in column 3 of the matrix; row 2 of it is the z from which the
    // drawing order is made.
    transform.matrix(0, 3) = x;
    transform.matrix(1, 3) = y;
    transform.matrix(2, 3) = z;
    return transform;
}

class GraphicsSystemTest : public test::SceneTest {
protected:
    void SetUp() override {
        // The context is set before the base class builds the scene and is withdrawn only after
        // the base class has torn it down, so it is there for the whole life of the systems and
        // cameras. It is a member of the fixture, and the null in TearDown keeps the host from
        // pointing at a dead object.
        ecs::host::detail::setContext(&m_context);
        SceneTest::SetUp();
        drawn().clear();
    }
    void TearDown() override {
        SceneTest::TearDown();
        ecs::host::detail::setContext(nullptr);
        drawn().clear();
    }
    void addSystems() override {
        // The base class adds its systems first; the two below join them, and the fixture keeps
        // its own hold on both, so tests can go on using them directly.
        SceneTest::addSystems();
        m_layers = new LayerSystem;
        ecs::host::addSystem(LayerSystem::TYPE, m_layers.get());
        m_graphics = new ecs::GraphicsSystem;
        ecs::host::addSystem(ecs::GraphicsSystem::TYPE, m_graphics.get());
    }

    /// An attached child of `parent` (the root when null) with the layer `layer`.
    Entity* layer(const char* layer, Entity* parent = nullptr) {
        // The layer's name also serves as the entity's name. The raw pointer returned stays valid
        // as long as the entity hangs below its parent.
        Entity* entity = (parent ? parent : m_root.get())->addChild(new Entity(layer));
        entity->addComponent(new Layer(layer));
        ecs::flushEntityEvents();
        return entity;
    }

    /// An attached drawable named `name` under `parent` at (x, y, z).
    Entity* drawable(const std::string& name, Entity* parent, float z, float x = 0, float y = 0) {
        // The Ptr holds the entity until the parent does. The transform is set before attaching,
        // so the drawable arrives with its final depth. In the parameters z comes first, since
        // most tests change nothing else.
        const Ptr<Entity> entity = new Entity(name);
        entity->setTransform(at(x, y, z));
        entity->addComponent(new Drawn);
        parent->addChild(entity.get());
        ecs::flushEntityEvents();
        return entity.get();
    }

    /// An attached camera of `layers` at `depth`.
    Camera* camera(std::vector<Identifier> layers, float depth = -1, const math::Transform& where = {}) {
        const Ptr<Entity> entity = m_root->addChild(new Entity("camera"));
        entity->setTransform(where);
        auto* camera = new Camera;
        // The layers must be set before the flush, because a camera without layers fails to
        // attach. With the default transform, camera space and world space are the same, so z can
        // be read straight from the scene.
        camera->setLayers(layers);
        camera->setDepth(depth);
        entity->addComponent(camera);
        ecs::flushEntityEvents();
        return camera;
    }

    /// One frame's world transforms and draw pass; the names drawn.
    Names frame() {
        drawn().clear();
        // Must come before the draw pass, which takes the depth keys and the views from world
        // transforms. The result is returned as a copy, so clearing the list for the next frame
        // does not touch it.
        ecs::Transform::updateWorldTransforms(m_root.get());
        m_graphics->call(ecs::System::UPDATE_RENDER, static_cast<gr::Context*>(&m_context));
        return drawn();
    }

    static void setZ(const char* layer, int z) {
        // Sent as an event with the layer's name, so it also works for a layer that no entity
        // carries yet.
        lang::event::call(LayerSystem::SET_LAYER_Z, Identifier(layer), z);
    }

    CameraContext m_context;
    Ptr<LayerSystem> m_layers;
    Ptr<ecs::GraphicsSystem> m_graphics;
};

TEST_F(GraphicsSystemTest, CamerasDrawInAscendingDepth) {
    drawable("ui item", layer("ui"), 0);
    drawable("bg item", layer("bg"), 0);
    // The ui camera and its item both come first in the tree, yet bg is drawn first, because -1 is
    // less than 1. Setting the depth to -2 turns the order round without detaching the camera.
    Camera* ui = camera({"ui"}, 1);
    camera({"bg"}, -1);
    EXPECT_EQ(frame(), (Names{"bg item", "ui item"}));

    ui->setDepth(-2);
    EXPECT_EQ(frame(), (Names{"ui item", "bg item"})) << "a change of depth sorts the cameras again";
}

TEST_F(GraphicsSystemTest, LayersDrawInAscendingDepthAndADepthSetLaterReorders) {
    // Both depths are set before the layers exist and must still count once they do. The camera
    // lists ui first, so only the depths, 0 before 10, can put bg in front.
    setZ("ui", 10);
    setZ("bg", 0);
    drawable("ui item", layer("ui"), 0);
    drawable("bg item", layer("bg"), 0);
    camera({"ui", "bg"});
    EXPECT_EQ(frame(), (Names{"bg item", "ui item"}));

    // Now -5 is less than 0. The change reaches a camera whose lists were already sorted by the
    // frame before.
    setZ("ui", -5);
    EXPECT_EQ(frame(), (Names{"ui item", "bg item"}));
}

TEST_F(GraphicsSystemTest, InsideALayerLargerCameraSpaceZDrawsFirstAndTiesKeepTreeOrder) {
    Entity* ui = layer("ui");
    drawable("z 0", ui, 0);
    drawable("z 1", ui, 1);
    drawable("z -1", ui, -1);
    drawable("z 0.00001", ui, 0.00001f);
    drawable("z 0 again", ui, 0);
    Camera* seen = camera({"ui"});

    EXPECT_EQ(frame(), (Names{"z 1", "z 0", "z 0.00001", "z 0 again", "z -1"}));
    std::vector<int> keys;
    for (const auto& element : seen->renderables()) {
        keys.push_back(element.depth);
    }
    // The key is z times -65535 with the fraction cut off, sorted ascending: z 1 gives -65535, and
    // z -1 gives 65535. For z 0.00001 the product is about -0.66, which becomes 0, so that
    // drawable ties with its neighbours and keeps its place in the tree.
    EXPECT_EQ(keys, (std::vector<int>{-65535, 0, 0, 0, 65535}));
}

TEST_F(GraphicsSystemTest, DepthKeysAreTakenInCameraSpace) {
    Entity* ui = layer("ui");
    drawable("z 1", ui, 1);
    drawable("z 3", ui, 3);
    // With the camera at z 2, world z 3 becomes 1 and world z 1 becomes -1, which gives the keys
    // -65535 and 65535. The camera's x and y have no part in it.
    Camera* seen = camera({"ui"}, -1, at(50, 60, 2));

    EXPECT_EQ(frame(), (Names{"z 3", "z 1"}));
    EXPECT_EQ(seen->renderables()[0].depth, -65535);
    EXPECT_EQ(seen->renderables()[1].depth, 65535);
}

TEST_F(GraphicsSystemTest, FarDepthsKeepTheirOrderInsteadOfOverflowing) {
    struct Case {
        float z;
        int key;
    };
    // 40000 times 65535 is 2621400000, more than an int can hold, so the key stops at the int's
    // limit with the sign turned. The case 0.5 shows the cut: -32767.5 becomes -32767.
    for (const Case& c : {Case{40000.0f, std::numeric_limits<int>::min()},
                          Case{-40000.0f, std::numeric_limits<int>::max()}, Case{0.5f, -32767}}) {
        EXPECT_EQ(ecs::RenderableArray::depthKey(c.z), c.key) << c.z;
    }
    // NaN has no place in an order, and a cast of it to int would be undefined. It gets the key 0,
    // as if the drawable stood at z 0.
    EXPECT_EQ(ecs::RenderableArray::depthKey(std::numeric_limits<float>::quiet_NaN()), 0);

    Entity* ui = layer("ui");
    drawable("near", ui, -40000);
    drawable("middle", ui, 0);
    drawable("far", ui, 40000);
    camera({"ui"});
    EXPECT_EQ(frame(), (Names{"far", "middle", "near"}));
}

TEST_F(GraphicsSystemTest, AllLayersDrawsEveryDrawableUnderALayerButNoneOutside) {
    drawable("outside", m_root.get(), 0);
    Entity* bg = layer("bg");
    drawable("bg near", bg, -1);
    Entity* ui = layer("ui");
    drawable("ui far", ui, 1);
    // A drawable that is itself named "ui" but carries no Layer. It belongs to the layer above
    // because of its place in the tree, and so does the drawable below it.
    Entity* nested = drawable("ui", ui, 0);
    drawable("under ui", nested, 0);
    camera({"ALL_LAYERS"});

    // Across both layers, the order follows z: 1, 0, 0, -1. The two at z 0 are parent and child,
    // and the parent comes first in the tree.
    EXPECT_EQ(frame(), (Names{"ui far", "ui", "under ui", "bg near"}));
    EXPECT_EQ(m_graphics->getRenderables().getRenderables().size(), 4u) << "outside never joins the list";
}

TEST_F(GraphicsSystemTest, ADrawableTakesTheNearestLayerAbove) {
    Entity* ui = layer("ui");
    // The popup hangs below ui, so "on popup" has two layers above it. Only the nearer one counts.
    Entity* popup = layer("popup0", ui);
    drawable("on ui", ui, 0);
    drawable("on popup", popup, 0);
    camera({"popup0"});
    EXPECT_EQ(frame(), (Names{"on popup"}));
}

TEST_F(GraphicsSystemTest, MovingInXOrYKeepsTheListsAndAZChangeRebuildsThem) {
    Entity* ui = layer("ui");
    Entity* first = drawable("first", ui, 0);
    drawable("second", ui, 0);
    Camera* seen = camera({"ui"});
    frame();
    // A frame settles the lists. From here on, needsRebuild() shows directly whether a change of
    // transform has disturbed them.
    EXPECT_FALSE(seen->needsRebuild());

    first->setTransform(at(100, -40, 0));
    // The drawing order depends on z alone, so a move in the plane must not cost a rebuild.
    EXPECT_FALSE(seen->needsRebuild());
    EXPECT_EQ(frame(), (Names{"first", "second"}));

    first->setTransform(at(100, -40, -1));
    // The flag is up right after the change, before a frame runs. The new z of -1 gives first the
    // key 65535, which puts it behind second.
    EXPECT_TRUE(seen->needsRebuild());
    EXPECT_EQ(frame(), (Names{"second", "first"}));
}

TEST_F(GraphicsSystemTest, AFrameWithNothingToRebuildAllocatesNothing) {
    Entity* ui = layer("ui");
    Entity* first = drawable("first", ui, 0);
    drawable("second", ui, 1);
    camera({"ui"});
    camera({"ALL_LAYERS"}, 2);
    // A first frame builds the lists, so that the frame measured later finds them ready. The move
    // after it is in x and y only and keeps them that way.
    frame();
    first->setTransform(at(30, 40, 0));
    // The test's own records must not allocate either. Two cameras draw four names and make six
    // context calls, which fits the reserved room, and the texts are short enough for the
    // small-string buffers of the common standard libraries.
    drawn().reserve(8);
    m_context.calls.reserve(16);
    drawn().clear();
    m_context.calls.clear();

    ecs::Transform::updateWorldTransforms(m_root.get());
    // Counted from here, after the transform pass, so only the draw pass is held to zero
    // allocations.
    const std::size_t before = test::allocationCount();
    m_graphics->call(ecs::System::UPDATE_RENDER, static_cast<gr::Context*>(&m_context));
    EXPECT_EQ(test::allocationCount(), before);
    EXPECT_EQ(drawn(), (Names{"second", "first", "second", "first"}));
}

/// A drawable whose first draw throws.
class FailsOnce : public Drawn {
public:
    void render(gr::Context& context, const math::Transform& world) override {
        if (!m_failed) {
            // Set before the throw, so the second draw goes through.
            m_failed = true;
            throw lang::Exception(lang::Format("draw failed"));
        }
        Drawn::render(context, world);
    }

private:
    bool m_failed = false;
};

TEST_F(GraphicsSystemTest, ADrawThatThrowsLeavesTheCameraToTakeItsListAgainNextFrame) {
    Entity* ui = layer("ui");
    // It hangs first under ui, so the exception comes before the other two are drawn, in the
    // middle of the camera's work on its list.
    const Ptr<Entity> failing = new Entity("failing");
    failing->addComponent(new FailsOnce);
    ui->addChild(failing.get());
    ecs::flushEntityEvents();
    drawable("second", ui, 0);
    drawable("third", ui, 0);
    camera({"ui"});

    EXPECT_THROW(frame(), lang::Exception);
    // The frame after the failure must draw each of the three once. A list left half taken would
    // show up as missing or repeated names.
    EXPECT_EQ(frame(), (Names{"failing", "second", "third"}));
}

TEST_F(GraphicsSystemTest, DrawablesJoiningLeavingOrChangingLayerReachTheListsAtTheNextDraw) {
    Entity* ui = layer("ui");
    Entity* bg = layer("bg");
    drawable("first", ui, 0);
    camera({"ui"});
    EXPECT_EQ(frame(), (Names{"first"}));

    Entity* second = drawable("second", ui, 0);
    EXPECT_EQ(frame(), (Names{"first", "second"}));

    // Changes the layer of an attached component. No camera shows "elsewhere", so the frame is
    // empty although no drawable has left the scene.
    static_cast<Layer*>(ui->findComponent(Layer::TYPE))->setLayer("elsewhere");
    EXPECT_EQ(frame(), (Names{}));
    // No frame runs between this, the detach of second and the arrival of third. All three changes
    // have to arrive together at the next draw, and third stays out because it is on bg.
    static_cast<Layer*>(ui->findComponent(Layer::TYPE))->setLayer("ui");

    second->detachFromParent();
    ecs::flushEntityEvents();
    drawable("third", bg, 0);
    EXPECT_EQ(frame(), (Names{"first"}));
}

TEST_F(GraphicsSystemTest, ALayerAddedOrRemovedAboveAttachedDrawablesMovesThemAtTheNextDraw) {
    Entity* ui = layer("ui");
    Entity* group = ui->addChild(new Entity("group"));
    drawable("inside", group, 0);
    drawable("beside", ui, 0);
    camera({"ui"});
    camera({"popup0"}, 2);
    EXPECT_EQ(frame(), (Names{"inside", "beside"}));

    auto* popup = new Layer("popup0");
    // The drawable below was attached long ago and is not touched itself. Its nearest layer
    // changes from ui to popup0 because a component appeared above it, and once the layer is
    // removed it must fall back to ui.
    group->addComponent(popup);
    ecs::flushEntityEvents();
    EXPECT_EQ(frame(), (Names{"beside", "inside"})) << "inside is on popup0 now, drawn by the later camera";

    group->removeComponent(popup);
    ecs::flushEntityEvents();
    EXPECT_EQ(frame(), (Names{"inside", "beside"}));
}

TEST_F(GraphicsSystemTest, DrawablesJoiningAnywhereKeepTreeOrder) {
    Entity* ui = layer("ui");
    Entity* left = ui->addChild(new Entity("left"));
    Entity* right = ui->addChild(new Entity("right"));
    ecs::flushEntityEvents();
    // The arrivals come in the order r1, l1, l2, r2, l0, on purpose unlike the tree. All stand at
    // z 0, so only the tree can give the expected order.
    drawable("r1", right, 0);
    drawable("l1", left, 0);
    Entity* l2 = drawable("l2", left, 0);
    drawable("r2", right, 0);
    const Ptr<Entity> front = new Entity("l0");
    front->addComponent(new Drawn);
    left->addChild(front.get(), left->firstChild());
    ecs::flushEntityEvents();
    camera({"ui"});
    EXPECT_EQ(frame(), (Names{"l0", "l1", "l2", "r1", "r2"}));

    l2->detachFromParent();
    ecs::flushEntityEvents();
    // Takes the place l2 had left, behind l1 and still ahead of the drawables of the right branch
    // that came long before it.
    drawable("l3", left, 0);
    EXPECT_EQ(frame(), (Names{"l0", "l1", "l3", "r1", "r2"}));
}

TEST_F(GraphicsSystemTest, ADrawableInSeveralListsLeavesEachAlone) {
    Entity* ui = layer("ui");
    Entity* first = drawable("first", ui, 0);
    Entity* second = drawable("second", ui, 0);
    // The cast holds because drawable() gives each entity a Drawn, which is a Renderable.
    ecs::Renderable* a = static_cast<ecs::Renderable*>(first->findComponent(Drawn::TYPE));
    ecs::Renderable* b = static_cast<ecs::Renderable*>(second->findComponent(Drawn::TYPE));
    const auto listed = [](const ecs::RenderableArray& list) {
        std::vector<ecs::Renderable*> renderables;
        for (const ecs::RenderableArray::PositionedRenderable& element : list.getRenderables()) {
            renderables.push_back(element.renderable);
        }
        return renderables;
    };
    ecs::RenderableArray kept(ecs::RenderableArray::allLayers());
    {
        // A second list with a shorter life. The same two drawables stand in both, in the same
        // places, and each removal must take effect only in the list it was asked of.
        ecs::RenderableArray passing(ecs::RenderableArray::allLayers());
        passing.add(a);
        kept.add(a);
        kept.add(b);
        passing.add(b);
        passing.remove(b);
        EXPECT_EQ(listed(passing), (std::vector<ecs::Renderable*>{a}));
        EXPECT_EQ(listed(kept), (std::vector<ecs::Renderable*>{a, b}));
        kept.remove(a);
        EXPECT_EQ(listed(passing), (std::vector<ecs::Renderable*>{a}));
        EXPECT_EQ(listed(kept), (std::vector<ecs::Renderable*>{b}));
    } // goes away while listing a
    // The other list was destroyed while it still held a. Adding and removing a here shows that
    // nothing of that list is left behind on the drawable.
    kept.add(a);
    // Clearing while a and b are listed must forget them completely; the same two then go in and
    // out again as if they were new.
    kept.clear();
    kept.add(a);
    kept.add(b);
    kept.remove(a);
    kept.remove(b);
    EXPECT_TRUE(listed(kept).empty());
    kept.add(b);
    EXPECT_EQ(listed(kept), (std::vector<ecs::Renderable*>{b}));
}

TEST_F(GraphicsSystemTest, ADrawableListedTwiceLeavesByArrivalAndKeepsTheOtherPlaces) {
    Entity* ui = layer("ui");
    Entity* first = drawable("first", ui, 0);
    Entity* middle = drawable("middle", ui, 0);
    Entity* last = drawable("last", ui, 0);
    ecs::Renderable* a = static_cast<ecs::Renderable*>(first->findComponent(Drawn::TYPE));
    ecs::Renderable* b = static_cast<ecs::Renderable*>(middle->findComponent(Drawn::TYPE));
    ecs::RenderableArray list(ecs::RenderableArray::allLayers());
    const auto listed = [&list] {
        std::vector<ecs::Renderable*> renderables;
        for (const ecs::RenderableArray::PositionedRenderable& element : list.getRenderables()) {
            renderables.push_back(element.renderable);
        }
        return renderables;
    };

    // The list keeps tree order, so add() finds the place from the drawable's own entity, while
    // insert() takes the place of the entity given. After the three calls, it reads a (added
    // second), b, a (inserted first).
    list.insert(last, a); // a's first arrival stands at the end
    list.add(b);
    list.add(a);
    ASSERT_EQ(listed(), (std::vector<ecs::Renderable*>{a, b, a}));
    list.remove(a);
    EXPECT_EQ(listed(), (std::vector<ecs::Renderable*>{a, b}))
        << "the first arrival leaves, wherever it stands";

    // The list is a b a again, but now the front entry is the older arrival. Removing a must take
    // that one and leave b a.
    list.insert(last, a);
    list.remove(a);
    EXPECT_EQ(listed(), (std::vector<ecs::Renderable*>{b, a}));
    list.remove(a);
    // By now a is no longer listed; removing it once more must change nothing.
    list.remove(a);
    EXPECT_EQ(listed(), (std::vector<ecs::Renderable*>{b}));
    list.add(a);
    EXPECT_EQ(listed(), (std::vector<ecs::Renderable*>{a, b}));
}

TEST_F(GraphicsSystemTest, SameDepthLayersSortByFirstInterningAndRepeatsStay) {
    // The order of these two lines matters. Neither layer has a depth of its own, so they tie, and
    // the identifier created earlier sorts first. The names must not be used elsewhere in the
    // program, or they could be interned in another order.
    const Identifier first("sort-test-interned-first");
    const Identifier second("sort-test-interned-second");
    Camera* seen = camera({second, first, second});
    std::vector<Identifier> order;
    seen->sortLayers(order);
    EXPECT_EQ(order, (std::vector<Identifier>{first, second, second}));

    setZ("sort-test-interned-first", 1);
    // The vector still holds the three entries from before; sortLayers() replaces them and does
    // not append. Depth 1 now puts first behind both entries of second.
    seen->sortLayers(order);
    EXPECT_EQ(order, (std::vector<Identifier>{second, second, first}));
}

TEST_F(GraphicsSystemTest, ADisabledCameraDrawsNothingAndLeavesTheContextAlone) {
    drawable("item", layer("ui"), 0);
    Camera* seen = camera({"ui"});
    seen->setEnabled(false);
    EXPECT_EQ(frame(), (Names{}));
    // Not even the render target or the view may be set, since either would disturb what the
    // cameras drawn before have left.
    EXPECT_TRUE(m_context.calls.empty());
}

TEST_F(GraphicsSystemTest, WithoutAGraphicsSystemACameraHasNothingToDraw) {
    drawable("item", layer("ui"), 0);
    Camera* seen = camera({"ui"});
    const Ptr<ecs::GraphicsSystem> held = m_graphics;
    // Takes the systems from the host. The fixture still holds the graphics system, so it is not
    // destroyed, but the cameras must leave the camera list all the same.
    ecs::host::reset();
    EXPECT_TRUE(ecs::host::getCameraManager().getCameras().empty());

    const Ptr<Entity> entity = new Entity("loose");
    seen = new Camera;
    seen->setLayers({"ui"});
    entity->addComponent(seen);
    // With no graphics system to ask, the refresh has to end in an empty list and must not follow
    // a null system.
    seen->refreshRenderables();
    EXPECT_TRUE(seen->renderables().empty());
}

TEST_F(GraphicsSystemTest, OtherComponentsAreRefusedWithAWarning) {
    support::LogCapture log;
    const Ptr<ecs::Component> tag = new ecs::Tag("x");
    m_graphics->add(tag.get());
    // The tag was refused before, so this asks to remove something that is not there. It gets its
    // own warning, and the check on components() confirms that neither call left a trace.
    m_graphics->remove(tag.get());
    EXPECT_TRUE(m_graphics->components().empty());
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "GraphicsSystem",
                        "Trying to add Component type of ecs::Tag to GraphicsSystem. Only Renderables and "
                        "Cameras are supported"),
              1);
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "GraphicsSystem",
                        "Trying to remove Component type of ecs::Tag from GraphicsSystem. Only Renderables "
                        "and Cameras are supported"),
              1);
}

TEST_F(GraphicsSystemTest, ACameraOutlivingItsSystemLeavesTheCameraList) {
    const Ptr<Camera> loose = new Camera;
    {
        const Ptr<ecs::GraphicsSystem> other = new ecs::GraphicsSystem;
        // Added straight to a second system, without an entity and apart from the fixture's own.
        // When that system is destroyed at the end of the block, it must take the camera off the
        // global list, because the camera lives on in the test's Ptr.
        other->add(loose.get());
        EXPECT_EQ(ecs::host::getCameraManager().getCameras(), (std::vector<Camera*>{loose.get()}));
    }
    EXPECT_TRUE(ecs::host::getCameraManager().getCameras().empty());
}

// Camera set-up of the context.

TEST_F(GraphicsSystemTest, ACameraAppliesItsProjectionByType) {
    struct Case {
        int type;
        Names calls;
    };
    math::float4x4 matrix;
    matrix(0, 0) = 3;
    const std::vector<Case> cases{
        {0, {"target screen", "view", "perspective 60 0.5 100 1.33"}},
        {1, {"target screen", "view", "orthographic"}},
        {2, {"target screen", "view", "projection"}},
        {7, {"target screen", "view"}},
    };
    Camera* seen = camera({"ui"});
    seen->setProjection(matrix);
    for (const Case& c : cases) {
        seen->setProjectionType(static_cast<Camera::ProjectionType>(c.type));
        m_context.calls.clear();
        // Puts in a matrix that no case would produce, so a projection that was left alone can be
        // told from one that was set. The second clear is needed because this call is recorded
        // like the camera's own.
        m_context.setProjection(math::float4x4(5));
        m_context.calls.clear();
        frame();
        EXPECT_EQ(m_context.calls, c.calls) << c.type;
        if (c.type == 2) {
            EXPECT_EQ(m_context.projectionTransform(), matrix);
        }
        if (c.type == 7) {
            EXPECT_EQ(m_context.projectionTransform(), math::float4x4(5)) << "left as it was";
        }
    }
}

TEST_F(GraphicsSystemTest, TheViewIsTheInverseOfTheCamerasWorldTransform) {
    math::Transform where = at(10, 20, 3);
    where.setRotation(0.5f);
    where.setScale({2, 2});
    // The parent is moved by (1, 1), so the camera's world transform differs from its local one. A
    // view made from the local transform alone would fail here.
    Entity* parent = m_root->addChild(new Entity("rig"));
    parent->setTransform(at(1, 1, 0));
    ecs::flushEntityEvents();
    const Ptr<Entity> entity = new Entity("camera");
    entity->setTransform(where);
    auto* seen = new Camera;
    seen->setLayers({"ui"});
    entity->addComponent(seen);
    parent->addChild(entity.get());
    ecs::flushEntityEvents();

    frame();
    const math::float4x4 expected = math::float4x4(entity->getWorldTransform().matrix).inverse();
    const math::float4x4 product =
        m_context.viewTransform() * math::float4x4(entity->getWorldTransform().matrix);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(m_context.viewTransform().m[i], expected.m[i]) << i;
        // Times the world matrix, the view must give the identity. This check stands on its own;
        // the comparison above would pass even if inverse() were wrong, as long as both sides used
        // it.
        EXPECT_NEAR(product.m[i], math::float4x4().m[i], 1e-5f) << i;
    }
}

TEST_F(GraphicsSystemTest, ACameraLoadsItsShaderFromTheShaderPath) {
    // Must be set before the flush, because the camera asks for its shader while it attaches. The
    // path and the name are joined by a slash, and no frame runs, so the shader is the only call
    // recorded.
    m_context.setShaderPath("data/shaders/gles2");
    const Ptr<Entity> entity = new Entity("camera");
    auto* seen = new Camera;
    seen->setLayers({"ui"});
    seen->setShaderName("blit");
    entity->addComponent(seen);
    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(m_context.calls, (Names{"shader data/shaders/gles2/blit 0"}));
}

TEST_F(GraphicsSystemTest, ACameraWithoutLayersCannotAttach) {
    const Ptr<Entity> entity = new Entity("camera");
    entity->addComponent(new Camera);
    m_root->addChild(entity.get());
    // Capturing starts before the flush, where the failure happens. The flush does not throw; the
    // error is logged, the entity goes back to detached, and the camera must not be left in the
    // global list.
    support::LogCapture log;
    ecs::flushEntityEvents();
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Entity",
                        "Entity \"camera\" could not attach and stays detached: Camera layers not set"),
              1);
    EXPECT_EQ(entity->state(), Entity::DETACHED);
    EXPECT_TRUE(ecs::host::getCameraManager().getCameras().empty());
}

TEST_F(GraphicsSystemTest, ACameraReadsItsPropertiesFromSceneData) {
    const Ptr<Entity> entity = new Entity("camera");
    // The entity is detached, so the properties are read without a context or a camera list taking
    // part. The projection type 0 stands for perspective, which differs from the default checked
    // below.
    entity->deserialize(support::parsed(R"({"comps": [{"type": "ecs::Camera", "data": {
        "layers": ["ui", "bg"], "depth": 3, "projectionType": 0, "fov": 45, "enabled": true,
        "projtm": [2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]}}]})"));
    auto* seen = static_cast<Camera*>(entity->findComponent(Camera::TYPE));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->layers(), (std::vector<Identifier>{"ui", "bg"}));
    EXPECT_EQ(seen->depth(), 3.0f);
    EXPECT_EQ(seen->projectionType(), Camera::ProjectionType::PERSPECTIVE);
    EXPECT_EQ(seen->fov(), 45.0f);
    EXPECT_EQ(seen->projection()(0, 0), 2.0f);

    // An untouched camera next to the one that was read. Its front, back and aspect are the values
    // that appear in the perspective call of the projection test.
    const Camera defaults;
    EXPECT_EQ(defaults.depth(), -1.0f);
    EXPECT_EQ(defaults.projectionType(), Camera::ProjectionType::ORTHOGRAPHIC);
    EXPECT_EQ(defaults.aspect(), 1.33f);
    EXPECT_EQ(defaults.front(), 0.5f);
    EXPECT_EQ(defaults.back(), 100.0f);
    EXPECT_TRUE(defaults.enabled());
}

} // namespace
