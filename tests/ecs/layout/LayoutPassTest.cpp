/*
 * Runs the layout pass over small pages of entities and checks what is measured and arranged
 * again, where things land and at which scaling. A page takes part once attach() has put it below
 * the root and flushed the entity events; pass() then sends the layout system its pre-render
 * update. Counting layouts and sized drawables record how often they were visited and with what,
 * so a test compares the counts before and after a change. Tests that loop over cases detach each
 * page and flush again, so that the next case starts with its own page only.
 */
#include "../SceneSupport.h"
#include "LayoutSupport.h"

#include <ecs/InputSystem.h>
#include <ecs/Layout.h>
#include <ecs/LayoutSystem.h>
#include <ecs/layout/Align.h>
#include <ecs/layout/CanvasLayout.h>
#include <ecs/layout/Grid.h>
#include <ecs/layout/PaddingLayout.h>
#include <ecs/layout/PivotLayout.h>
#include <ecs/layout/StackLayout.h>
#include <functional>
#include <gr/StubContext.h>
#include <gtest/gtest.h>
#include <support/AllocationCount.h>
#include <support/JSONText.h>
#include <support/LogCapture.h>
#include <vector>

namespace {

using ecs::Entity;
using ecs::Layout;
using lang::Ptr;
using layouttest::CountingLayout;
using layouttest::SizedDrawable;
using Mode = ecs::BoxDimension::Mode;

/// A host with a layout system and an input system over a 1024 × 768 viewport.
class LayoutPassTest : public test::SceneTest {
protected:
    void SetUp() override {
        // The viewport is set and the context handed to the host before the base class sets up the
        // scene, so systems and entities never start without it.
        m_context.setViewport(gr::Rect(1024, 768));
        ecs::host::detail::setContext(&m_context);
        SceneTest::SetUp();
    }

    void TearDown() override {
        SceneTest::TearDown();
        // The host holds a plain pointer to a member of this fixture, so it is cleared here, after
        // the scene that may use it is gone and before the member is destroyed.
        ecs::host::detail::setContext(nullptr);
    }

    void addSystems() override {
        SceneTest::addSystems();
        m_layouts = new ecs::LayoutSystem;
        m_input = new ecs::InputSystem;
        ecs::host::addSystem(ecs::LayoutSystem::TYPE, m_layouts.get());
        ecs::host::addSystem(ecs::InputSystem::TYPE, m_input.get());
    }

    /// Attaches `page` below the root.
    void attach(Entity* page) {
        // Adding the child only queues the attachment; without the flush that follows, the next
        // pass would not know the page.
        m_root->addChild(page);
        ecs::flushEntityEvents();
    }

    /// A new entity named `name` below `parent`, carrying `components`.
    static Entity* child(Entity* parent, const std::string& name,
                         std::initializer_list<ecs::Component*> components) {
        // The local pointer keeps the entity alive until the parent holds it. The raw pointer
        // returned is good only as long as the entity stays in the tree.
        const Ptr<Entity> entity = new Entity(name);
        for (ecs::Component* component : components) {
            entity->addComponent(component);
        }
        parent->addChild(entity.get());
        return entity.get();
    }

    void pass() { m_layouts->call(ecs::System::UPDATE_PRE_RENDER, 0.016f); }

    gr::test::StubContext m_context;
    Ptr<ecs::LayoutSystem> m_layouts;
    Ptr<ecs::InputSystem> m_input;
};

TEST_F(LayoutPassTest, AnUnchangedPageCostsNothingAndAResizedDrawableIsLaidOutAgainThroughPlainEntities) {
    const Ptr<Entity> page = new Entity("page");
    auto* root = new CountingLayout;
    auto* rootDrawable = new SizedDrawable;
    page->addComponent(root);
    page->addComponent(rootDrawable);
    // The wrapper carries no components, so the leaf's nearest layout above is the root's, and a
    // change has to find its way through an entity without a layout.
    Entity* wrapper = child(page.get(), "wrapper", {});
    auto* leaf = new CountingLayout;
    auto* leafDrawable = new SizedDrawable(math::float2(30, 20));
    child(wrapper, "leaf", {leaf, leafDrawable});
    attach(page.get());

    pass();
    EXPECT_EQ(root->measures, 1);
    EXPECT_EQ(leaf->measures, 1);
    EXPECT_EQ(rootDrawable->arranges, 1);
    EXPECT_EQ(leafDrawable->arranges, 1);

    pass();
    EXPECT_EQ(root->measures, 1) << "a steady frame";
    EXPECT_EQ(leaf->measures, 1);
    EXPECT_EQ(rootDrawable->arranges, 1) << "placed and told once";
    EXPECT_EQ(leafDrawable->arranges, 1);

    // Only the leaf's drawable changes, from 30 by 20 to 40 by 20. The root is still measured
    // again, since its size may depend on the leaf, and its drawable is told again as well.
    leafDrawable->resize({40, 20});
    pass();
    EXPECT_EQ(root->measures, 2) << "the invalidation climbed through the plain wrapper";
    EXPECT_EQ(leaf->measures, 2);
    EXPECT_EQ(leafDrawable->arranges, 2);
    EXPECT_EQ(leafDrawable->arrangedSize, math::float2(40, 20));
    EXPECT_EQ(rootDrawable->arranges, 2);
}

TEST_F(LayoutPassTest, APageAttachedAgainIsLaidOutAsBeforeWithoutAllocating) {
    const Ptr<Entity> page = new Entity("page");
    page->addComponent(new ecs::StackLayout);
    const auto fixed = [](float width, float height) {
        auto* layout = new Layout;
        layout->setWidth({width, Mode::NUMBER});
        layout->setHeight({height, Mode::NUMBER});
        return layout;
    };
    Entity* first = child(page.get(), "first", {fixed(120, 40)});
    // The grid sits inside a wrapper without a layout, and its entity carries a fixed-size layout
    // besides the Grid.
    Entity* grid = child(child(page.get(), "wrapper", {}), "grid", {fixed(200, 100), new ecs::Grid});
    Entity* cell = child(grid, "cell", {fixed(30, 30)});
    child(grid, "cell2", {fixed(30, 30)});
    Entity* last = child(page.get(), "last", {fixed(60, 80)});
    attach(page.get());
    pass();
    // Returns a new vector and so allocates; it must stay outside the stretch in which allocations
    // are counted.
    const auto placed = [&] {
        return std::vector<math::float2>{
            first->getTransform().getTranslation(), grid->getTransform().getTranslation(),
            cell->getTransform().getTranslation(), last->getTransform().getTranslation()};
    };
    const std::vector<math::float2> before = placed();
    const auto reattach = [&] {
        page->detachFromParent();
        ecs::flushEntityEvents();
        attach(page.get());
    };
    // This first round lets the storage for the trees reach its size; only the second round is
    // held to no allocations.
    reattach();
    pass();

    reattach();
    // Counted from after the reattachment, so that only the pass itself is measured and not the
    // detaching, attaching and flushing.
    const std::size_t allocations = test::allocationCount();
    pass();
    EXPECT_EQ(test::allocationCount(), allocations)
        << "the trees are rebuilt in the storage of the last rebuild";
    EXPECT_EQ(placed(), before);
    ASSERT_EQ(m_layouts->roots().size(), 1u);
    // The three are "first", "grid" and "last": the wrapper has no layout, so the grid hangs
    // directly below the page's node.
    EXPECT_EQ(m_layouts->roots()[0]->children.size(), 3u);
}

/// A host without a layout system.
class LayoutWithoutSystemTest : public test::SceneTest {};

TEST_F(LayoutWithoutSystemTest, ALayoutWithoutALayoutSystemSaysSo) {
    support::LogCapture log;
    const Ptr<Entity> page = new Entity("page");
    page->addComponent(new Layout);
    m_root->addChild(page.get());
    // The flush alone brings the error, as the layout gets attached; no pass is run here.
    ecs::flushEntityEvents();
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Layout", "No LayoutSystem present!"), 1);
}

// Every property that shapes a layout lays it out again at the next pass when it changes while attached.
TEST_F(LayoutPassTest, ChangingAPropertyThatShapesTheLayoutInvalidatesIt) {
    // `make` returns a fresh layout that the page takes over. `change` casts the base reference
    // without a check, so it must name the type that `make` of the same row creates.
    struct Case {
        const char* what;
        std::function<Layout*()> make;
        std::function<void(Layout&)> change;
    };
    const auto padding = [] { return new ecs::PaddingLayout; };
    const auto canvas = [] { return new ecs::CanvasLayout; };
    const auto grid = [] { return new ecs::Grid; };
    const std::vector<Case> cases{
        {"width", [] { return new Layout; },
         [](Layout& l) {
             l.setWidth({10, Mode::NUMBER});
         }},
        {"height", [] { return new Layout; },
         [](Layout& l) {
             l.setHeight({10, Mode::PERCENTAGE});
         }},
        {"scalemode", [] { return new Layout; },
         [](Layout& l) { l.setScaleMode(Layout::ScaleMode::HEIGHT); }},
        {"mode", [] { return new ecs::Align; },
         [](Layout& l) { static_cast<ecs::Align&>(l).setMode(ecs::Align::Mode::MIDDLE); }},
        {"top", padding, [](Layout& l) { static_cast<ecs::PaddingLayout&>(l).setTop(3); }},
        {"left", padding, [](Layout& l) { static_cast<ecs::PaddingLayout&>(l).setLeft(3); }},
        {"bottom", padding, [](Layout& l) { static_cast<ecs::PaddingLayout&>(l).setBottom(3); }},
        {"right", padding, [](Layout& l) { static_cast<ecs::PaddingLayout&>(l).setRight(3); }},
        {"greedy", padding, [](Layout& l) { static_cast<ecs::PaddingLayout&>(l).setGreedy(true); }},
        {"anchor", [] { return new ecs::PivotLayout; },
         [](Layout& l) { static_cast<ecs::PivotLayout&>(l).setAnchor(game::Anchor(1, 1)); }},
        {"vertical", [] { return new ecs::StackLayout; },
         [](Layout& l) { static_cast<ecs::StackLayout&>(l).setVertical(false); }},
        {"rows", grid, [](Layout& l) { static_cast<ecs::Grid&>(l).setRows(3); }},
        {"columns", grid, [](Layout& l) { static_cast<ecs::Grid&>(l).setColumns(3); }},
        {"infinite", canvas, [](Layout& l) { static_cast<ecs::CanvasLayout&>(l).setInfinite(true); }},
        {"positions", canvas,
         [](Layout& l) {
             // The page has no children, so setting the positions has to invalidate the layout by
             // itself, whether or not there is anything to place.
             static_cast<ecs::CanvasLayout&>(l).setPositions({{"a", math::float2(0.5f, 0)}});
         }},
        {"fixaspect", canvas, [](Layout& l) { static_cast<ecs::CanvasLayout&>(l).setFixAspect(true); }},
        {"wrapfirst", canvas, [](Layout& l) { static_cast<ecs::CanvasLayout&>(l).setWrapFirst(true); }},
    };
    for (const Case& c : cases) {
        const Ptr<Entity> page = new Entity("page");
        Layout* layout = c.make();
        auto* drawable = new SizedDrawable(math::float2(30, 20));
        page->addComponent(layout);
        page->addComponent(drawable);
        attach(page.get());
        pass();
        // The second pass shows that the page has settled at one arrangement. Without it, the
        // count of 2 below could come from a layout that is arranged on every pass.
        pass();
        ASSERT_EQ(drawable->arranges, 1) << c.what;

        c.change(*layout);
        pass();
        EXPECT_EQ(drawable->arranges, 2) << c.what;
        // A page left attached would be laid out along with the pages of the following cases.
        page->detachFromParent();
        ecs::flushEntityEvents();
    }
}

// The pass lays a layout out with the "width", "height" and "scalemode" it has now, whether they changed
// while it was attached or while its page was away (a property set then calls no handler).
TEST_F(LayoutPassTest, APassUsesTheDimensionsAndScaleModeSetWhileAttachedOrWhileDetached) {
    // Not 4:3, so that the two scale modes differ.
    m_context.setViewport(gr::Rect(1000, 500));
    // The scaling is the design size divided by the viewport size along the axis that the scale
    // mode follows. With a 4:3 design, byHeight comes to 1.5 times byWidth here: 3/500 against
    // 4/1000.
    const float byWidth = ecs::LayoutSystem::DESIGN_WIDTH / 1000;
    const float byHeight = ecs::LayoutSystem::DESIGN_HEIGHT / 500;
    struct Case {
        const char* what;
        std::function<void(Layout&)> change;
        math::float2 size;
        float scaling;
    };
    // Setting one dimension leaves the other to the drawable's 30 by 20: a width of 50 gives {50,
    // 20}, a height of 70 gives {30, 70}. The scale mode leaves the size alone and changes only
    // the scaling.
    const std::vector<Case> cases{
        {"width", [](Layout& l) { l.setWidth({50, Mode::NUMBER}); }, {50, 20}, byWidth},
        {"height", [](Layout& l) { l.setHeight({70, Mode::NUMBER}); }, {30, 70}, byWidth},
        {"scalemode", [](Layout& l) { l.setScaleMode(Layout::ScaleMode::HEIGHT); }, {30, 20}, byHeight},
    };
    for (const bool detached : {false, true}) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + (detached ? " while detached" : " while attached");
            const Ptr<Entity> page = new Entity("page");
            auto* layout = new Layout;
            auto* drawable = new SizedDrawable(math::float2(30, 20));
            page->addComponent(layout);
            page->addComponent(drawable);
            attach(page.get());
            pass();
            // The starting point for both variants: the drawable's own size, scaled by width,
            // which is what a layout does before its scale mode is set.
            ASSERT_EQ(drawable->arrangedSize, math::float2(30, 20)) << what;
            ASSERT_EQ(drawable->arrangedScaling, byWidth) << what;

            if (detached) {
                page->detachFromParent();
                // The flush completes the detachment before the property is set, so the change
                // really happens while the page is away. The new value then has to be picked up
                // from the layout itself after the page returns.
                ecs::flushEntityEvents();
                c.change(*layout);
                attach(page.get());
            } else {
                c.change(*layout);
            }
            pass();
            EXPECT_EQ(drawable->arrangedSize, c.size) << what;
            EXPECT_EQ(drawable->arrangedScaling, c.scaling) << what;
            page->detachFromParent();
            ecs::flushEntityEvents();
        }
    }
}

TEST_F(LayoutPassTest, LayoutsAreMadeByNameAndFilledFromSceneData) {
    // Each row names a type, the data to fill it with, and one property to read back with the JSON
    // text expected for it.
    const struct {
        const char* type;
        const char* data;
        const char* property;
        const char* expected;
    } cases[] = {
        {"ecs::Layout", R"({"width":"50%","height":120,"debugframe":true})", "width", "\"50%\""},
        {"ecs::Align", R"({"mode":"bottom-right"})", "mode", "\"bottom-right\""},
        {"ecs::PaddingLayout", R"({"top":10,"left":20,"bottom":30,"right":40,"greedy":true})", "left", "20"},
        {"ecs::PivotLayout", R"({"anchor":{"VAnchor":1,"HAnchor":2}})", "anchor",
         R"({"HAnchor":2,"VAnchor":1})"},
        {"ecs::StackLayout", R"({"vertical":false})", "vertical", "false"},
        {"ecs::Grid", R"({"rows":3,"columns":4})", "columns", "4"},
        {"ecs::CanvasLayout", R"({"positions":{"logo":[0.25,0.5]},"fixaspect":true})", "positions",
         R"({"logo":[0.25,0.5]})"},
    };
    for (const auto& c : cases) {
        const Ptr<ecs::Component> component = ecs::host::getComponentFactory().create(c.type);
        // The cast also fails for a null component, so the assertion guards the uses below as well
        // as checking that the name gives a layout.
        ASSERT_NE(dynamic_cast<Layout*>(component.get()), nullptr) << c.type;
        EXPECT_EQ(component->type().text(), c.type);
        component->deserializeBase(support::parsed(c.data));
        // at() throws if the property was never registered under this name. The type name it
        // yields selects the conversion, which knows how to write such a value.
        const char* typeName = component->getProperties().at(c.property).typeName;
        const util::detail::Conversion* conversion = util::detail::findConversion(typeName);
        ASSERT_NE(conversion, nullptr) << typeName;
        util::JSON written;
        // The conversion reads the property out of the component by name, so the text shows what
        // was stored and not what was passed in.
        conversion->toJSON(written, *component, c.property);
        // The comparison is on text and therefore on key order: the anchor is given with "VAnchor"
        // first but written with "HAnchor" first. "50%" has to come back with its percent sign and
        // not as a bare number.
        EXPECT_EQ(written.toString(), c.expected) << c.type;
    }
}

} // namespace
