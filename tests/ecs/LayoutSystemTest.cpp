/*
 * Drives the layout system with fake layouts and a stub graphics context, and checks the trees it
 * builds, the sizes it hands out and what it tells the input system. Attaching or detaching
 * entities and flushing their events marks the trees for rebuilding; the next pre-render update
 * builds them, hands them to the input system, then measures and arranges each root. The fakes and
 * the recording input system write to one shared journal, so a single comparison covers both the
 * steps and their order. Helpers clear that journal to cut off what the setup wrote.
 */
#include "SceneSupport.h"

#include <ecs/InputSystem.h>
#include <ecs/Layout.h>
#include <ecs/LayoutSystem.h>
#include <gr/StubContext.h>
#include <gtest/gtest.h>
#include <string>
#include <support/LogCapture.h>
#include <vector>

namespace {

using ecs::Entity;
using ecs::LayoutSystem;
using lang::Ptr;
using test::journal;
using Journal = std::vector<std::string>;

/// A layout that writes its measure and arrange steps to the journal and keeps what it was offered.
class FakeLayout : public ecs::Layout {
public:
    math::float2 available;
    math::float2 arranged;

protected:
    // Asks for all that it is offered, so the size arranged later equals the size measured. It
    // doesn't visit the node's children, which is why the journals below name roots alone.
    math::float2 measureImpl(const math::float2& offer, ecs::Node<ecs::Layout>&) override {
        journal().push_back("measure " + getEntity()->name());
        available = offer;
        return offer;
    }
    math::float2 arrangeImpl(const math::float2& size, ecs::Node<ecs::Layout>&) override {
        journal().push_back("arrange " + getEntity()->name());
        arranged = size;
        return size;
    }
};

/// An input system that writes the trees handed to it to the journal: "add <root>: <excluded>...".
class RecordingInputSystem : public ecs::InputSystem {
public:
    void addHierarchy(const ecs::Selection& selection) override {
        journal().push_back("add " + text(selection));
    }
    void removeHierarchy(const ecs::Selection& selection) override {
        journal().push_back("remove " + text(selection));
    }

private:
    // Gives "page: label" for the root page with label excluded, and "page:" when nothing is
    // excluded.
    static std::string text(const ecs::Selection& selection) {
        std::string text = selection.root->name() + ":";
        for (const Ptr<Entity>& entity : selection.excluded) {
            text += " " + entity->name();
        }
        return text;
    }
};

/// A component that names the layout system among its systems without being a layout.
class NotALayout : public test::Probe {
public:
    // Makes the component reach the layout system by the normal joining path, where it has to be
    // turned away.
    NotALayout() { registerToSystem(LayoutSystem::TYPE); }
};

class LayoutSystemTest : public test::SceneTest {
protected:
    void SetUp() override {
        m_context.setViewport(gr::Rect(1024, 768));
        // The host gets the address of a fixture member, so TearDown must take it back before the
        // fixture is destroyed.
        ecs::host::detail::setContext(&m_context);
        SceneTest::SetUp();
    }

    void TearDown() override {
        // The scene goes first, while the context is still set.
        SceneTest::TearDown();
        ecs::host::detail::setContext(nullptr);
    }

    void addSystems() override {
        SceneTest::addSystems();
        m_layouts = new LayoutSystem;
        m_input = new RecordingInputSystem;
        ecs::host::addSystem(LayoutSystem::TYPE, m_layouts.get());
        ecs::host::addSystem(ecs::InputSystem::TYPE, m_input.get());
    }

    /// A detached entity named `name` with a fake layout, below `parent` when given.
    static FakeLayout* laidOut(const std::string& name, Entity* parent) {
        auto* layout = new FakeLayout;
        plain(name, parent)->addComponent(layout);
        return layout;
    }

    /// A detached entity named `name` without a layout, below `parent`.
    static Entity* plain(const std::string& name, Entity* parent) {
        const Ptr<Entity> entity = new Entity(name);
        // `parent` must not be null. It keeps the entity alive once the local Ptr ends, which is
        // what makes the returned raw pointer usable.
        parent->addChild(entity.get());
        return entity.get();
    }

    /// Attaches `page` below the root and clears the journal.
    void attach(Entity* page) {
        m_root->addChild(page);
        ecs::flushEntityEvents();
        // The trees are not built before the next pass, so clearing here loses no "add" entry of
        // the new page.
        journal().clear();
    }

    // Stands in for one frame by calling the update on the system directly.
    void pass() { m_layouts->call(ecs::System::UPDATE_PRE_RENDER, 0.016f); }

    gr::test::StubContext m_context;
    Ptr<LayoutSystem> m_layouts;
    Ptr<RecordingInputSystem> m_input;
};

TEST_F(LayoutSystemTest, RootsAreLaidOutInTheDesignSizeOfTheViewport) {
    const Ptr<Entity> page = new Entity("page");
    auto* layout = new FakeLayout;
    page->addComponent(layout);
    attach(page.get());

    pass();
    // The width decides the scale: 1024 becomes 744.7273, a factor of about 0.727, and the same
    // factor turns 768 into 558.5455.
    EXPECT_FLOAT_EQ(layout->available.x, 744.7273f);
    EXPECT_FLOAT_EQ(layout->available.y, 558.5455f);
    EXPECT_FLOAT_EQ(layout->arranged.x, 744.7273f);
    EXPECT_FLOAT_EQ(layout->arranged.y, 558.5455f);
    EXPECT_EQ(journal(), (Journal{"add page:", "measure page", "arrange page"}));
}

// Each scale mode looks at one side of the viewport and divides the design size of that side by
// it. A side that is zero or negative gives the factor 1, without affecting the other mode.
// Rectangles are given by their edges: (100, 50, 900, 650) is 800 by 600, so the width factor is
// 744.7273 / 800, about 0.931, and (500, 0, 400, 768) has the width -100.
TEST_F(LayoutSystemTest, ScalingFollowsTheScaleModeAndTheViewport) {
    FakeLayout byWidth;
    FakeLayout byHeight;
    byHeight.setScaleMode(ecs::Layout::ScaleMode::HEIGHT);
    test::Probe other;
    const struct {
        gr::Rect viewport;
        float width;
        float height;
    } cases[] = {
        {gr::Rect(1024, 768), 744.7273f / 1024, 558.5455f / 768},
        {gr::Rect(100, 50, 900, 650), 744.7273f / 800, 558.5455f / 600},
        {gr::Rect(0, 0), 1.0f, 1.0f},
        {gr::Rect(1024, 0), 744.7273f / 1024, 1.0f},
        {gr::Rect(500, 0, 400, 768), 1.0f, 558.5455f / 768},
    };
    for (const auto& c : cases) {
        m_context.setViewport(c.viewport);
        const std::string where =
            std::to_string(c.viewport.width()) + "x" + std::to_string(c.viewport.height());
        EXPECT_FLOAT_EQ(LayoutSystem::scaling(&byWidth), c.width) << where;
        // Null and a component that is no layout are scaled by width, like a layout in its initial
        // mode.
        EXPECT_FLOAT_EQ(LayoutSystem::scaling(nullptr), c.width) << where;
        EXPECT_FLOAT_EQ(LayoutSystem::scaling(&other), c.width) << where;
        EXPECT_FLOAT_EQ(LayoutSystem::scaling(&byHeight), c.height) << where;
    }
    // Without a context there is no viewport to measure against, so the factor is 1 even by
    // height.
    ecs::host::detail::setContext(nullptr);
    EXPECT_FLOAT_EQ(LayoutSystem::scaling(&byHeight), 1.0f);
}

TEST_F(LayoutSystemTest, AViewportWithoutAreaOrNoContextLaysOutNothingUntilThereIsOne) {
    const Ptr<Entity> page = new Entity("page");
    auto* layout = new FakeLayout;
    page->addComponent(layout);
    attach(page.get());

    // One side without extent is enough to skip the pass, even where scaling by the other side
    // would work.
    for (const gr::Rect& viewport :
         {gr::Rect(0, 0), gr::Rect(1024, 0), gr::Rect(0, 768), gr::Rect(10, 0, 5, 768)}) {
        m_context.setViewport(viewport);
        pass();
        EXPECT_TRUE(journal().empty()) << viewport.width() << "x" << viewport.height();
        EXPECT_TRUE(m_layouts->roots().empty()) << "the trees wait to be rebuilt";
    }
    ecs::host::detail::setContext(nullptr);
    // The viewport is usable now, so the missing context alone holds the layout back.
    m_context.setViewport(gr::Rect(800, 600));
    pass();
    EXPECT_TRUE(journal().empty());

    ecs::host::detail::setContext(&m_context);
    pass();
    // Nothing was attached again: the rebuild asked for at the start stayed pending through all
    // the skipped passes.
    EXPECT_EQ(journal(), (Journal{"add page:", "measure page", "arrange page"}));
    EXPECT_FLOAT_EQ(layout->available.y, 600 * 744.7273f / 800);
}

// The page holds a (with a1 below it), a plain wrapper around inner, and b with a plain label.
// Plain entities get no node, so inner hangs directly below the page. The label has no layout
// beneath it and is excluded for the input system, while the wrapper leads to one and is not. In
// the second tree the root is stray, not the plain entities above it.
TEST_F(LayoutSystemTest, TreesFollowTheEntitiesThatCarryLayouts) {
    const Ptr<Entity> page = new Entity("page");
    page->addComponent(new FakeLayout);
    laidOut("a", page.get());
    laidOut("a1", page->findEntityByName("a"));
    Entity* wrapper = plain("wrapper", page.get());
    laidOut("inner", wrapper);
    laidOut("b", page.get());
    plain("label", page->findEntityByName("b"));
    const Ptr<Entity> loose = new Entity("loose");
    laidOut("stray", plain("holder", loose.get()));
    attach(page.get());
    attach(loose.get());

    pass();
    ASSERT_EQ(m_layouts->roots().size(), 2u) << "only a layout with none above it is a root";
    const ecs::Node<ecs::Layout>& root = *m_layouts->roots()[0];
    EXPECT_EQ(root.entity(), page.get());
    EXPECT_EQ(root.parent, nullptr);
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[0]->entity()->name(), "a");
    EXPECT_EQ(root.children[0]->parent, &root);
    ASSERT_EQ(root.children[0]->children.size(), 1u);
    EXPECT_EQ(root.children[0]->children[0]->entity()->name(), "a1");
    EXPECT_EQ(root.children[1]->entity()->name(), "inner") << "found through the plain wrapper";
    EXPECT_EQ(root.children[1]->parent, &root);
    EXPECT_EQ(root.children[2]->entity()->name(), "b");
    EXPECT_EQ(m_layouts->roots()[1]->entity()->name(), "stray") << "nothing above it has a layout";
    EXPECT_EQ(journal(), (Journal{"add page: label", "add stray:", "measure page", "arrange page",
                                  "measure stray", "arrange stray"}));
}

// Both layouts join the system, but the entity gets one node, which carries the layout added
// first.
TEST_F(LayoutSystemTest, AnEntityWithTwoLayoutsIsOneRootLaidOutByItsFirstLayout) {
    const Ptr<Entity> page = new Entity("page");
    auto* first = new FakeLayout;
    page->addComponent(first);
    page->addComponent(new FakeLayout);
    laidOut("child", page.get());
    attach(page.get());

    pass();
    ASSERT_EQ(m_layouts->roots().size(), 1u);
    EXPECT_EQ(m_layouts->roots()[0]->component, first);
    ASSERT_EQ(m_layouts->roots()[0]->children.size(), 1u);
    EXPECT_EQ(journal(), (Journal{"add page:", "measure page", "arrange page"}))
        << "handed to the input system once";
}

TEST_F(LayoutSystemTest, LayoutsJoiningAndLeavingInOneFrameRebuildTheTreesOnce) {
    const Ptr<Entity> first = new Entity("first");
    first->addComponent(new FakeLayout);
    attach(first.get());
    pass();
    journal().clear();

    const Ptr<Entity> second = new Entity("second");
    second->addComponent(new FakeLayout);
    laidOut("child", second.get());
    const Ptr<Entity> third = new Entity("third");
    third->addComponent(new FakeLayout);
    m_root->addChild(second.get());
    m_root->addChild(third.get());
    // Two pages come and one goes before a single flush, so the system sees several changes in a
    // row. The old tree must be withdrawn once, not once per change.
    first->detachFromParent();
    ecs::flushEntityEvents();
    EXPECT_EQ(journal(), (Journal{"remove first:"})) << "the old trees are withdrawn at once";

    journal().clear();
    pass();
    EXPECT_EQ(journal(), (Journal{"add second:", "add third:", "measure second", "arrange second",
                                  "measure third", "arrange third"}));
    journal().clear();
    pass();
    // With no invalidation either, a further pass neither rebuilds nor measures.
    EXPECT_TRUE(journal().empty()) << "nothing changed: no rebuild, and the roots' caches hold";
}

TEST_F(LayoutSystemTest, AComponentThatIsNotALayoutIsRefusedAndItsLeavingChangesNothing) {
    const Ptr<Entity> page = new Entity("page");
    auto* layout = new FakeLayout;
    page->addComponent(layout);
    attach(page.get());
    pass();
    ASSERT_EQ(m_layouts->roots().size(), 1u);

    support::LogCapture log;
    const Ptr<Entity> other = new Entity("other");
    other->addComponent(new NotALayout);
    attach(other.get());
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "LayoutSystem",
                        "Can't add class not derived from Layout to LayoutSystem"),
              1);
    EXPECT_EQ(m_layouts->components().size(), 1u);
    other->detachFromParent();
    ecs::flushEntityEvents();
    EXPECT_EQ(m_layouts->roots().size(), 1u) << "the trees stay";
    // These two entries come from the probe itself. A "remove page:" here would mean that the
    // refused component had upset the trees.
    EXPECT_EQ(journal(), (Journal{"stop other", "detach other"}))
        << "nothing withdrawn from the input system";
    journal().clear();
    // Forces a new layout without touching the tree, so no "add page:" may come before the measure
    // step.
    layout->invalidate();
    pass();
    EXPECT_EQ(journal(), (Journal{"measure page", "arrange page"})) << "the same tree, laid out again";
}

TEST_F(LayoutSystemTest, RemovingTheLastLayoutLeavesNoTrees) {
    const Ptr<Entity> page = new Entity("page");
    page->addComponent(new FakeLayout);
    attach(page.get());
    pass();
    page->detachFromParent();
    ecs::flushEntityEvents();
    // Cleared after the detach, so the check below covers the pass alone: it must not hand over or
    // lay out anything.
    journal().clear();
    pass();
    EXPECT_TRUE(m_layouts->roots().empty());
    EXPECT_TRUE(journal().empty());
}

} // namespace
