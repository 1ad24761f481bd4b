/*
 * Releases keys to switch a layout's debug frame on and off, and checks the entity that appears
 * below the page: its components, colour, scale, label and geometry. The fixture attaches a layout
 * of 120 × 50 to the page, and frame() then plays one frame by calling the input system, the
 * entity event queue and the layout system in turn. The frame entity is looked up again after each
 * switch, since hiding it leaves the layout with none. Tests that change the entity tree
 * themselves flush the events before going on.
 */
#include "../ResourceSupport.h"
#include "../layout/LayoutSupport.h"
#include "UiSupport.h"

#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/Host.h>
#include <ecs/InputSystem.h>
#include <ecs/Layer.h>
#include <ecs/Layout.h>
#include <ecs/LayoutSystem.h>
#include <ecs/Tag.h>
#include <ecs/Transform.h>
#include <ecs/ui/Label.h>
#include <ecs/ui/StretchBox.h>
#include <game/Sprite.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <math/Transform.h>
#include <string>
#include <vector>

namespace {

using lang::Ptr;

/// A layout on the entity "page" (scaled by 2) under the root scope, which loads the border sprites
/// DEBUG_BORDER_0 to _8; a layout system and an input system run the frames.
class DebugFrameTest : public test::ResourceTest {
protected:
    void SetUp() override {
        m_context->setViewport(gr::Rect(1024, 768));
        ResourceTest::SetUp();
        write("border.json", "{\"sprites\": {" + uitest::nineCells("DEBUG_BORDER") + "}}");
        m_scope->load<game::Sprite>("border.json");
        m_page = new ecs::Entity("page");
        math::Transform doubled;
        doubled.setScale({2.0f, 2.0f});
        m_page->setTransform(doubled);
        m_layout = new ecs::Layout;
        m_layout->setWidth(ecs::BoxDimension(120, ecs::BoxDimension::Mode::NUMBER));
        m_layout->setHeight(ecs::BoxDimension(50, ecs::BoxDimension::Mode::NUMBER));
        m_page->addComponent(m_layout.get());
        m_root->addChild(m_page.get());
        // Entity events wait in a queue until flushed, so this lets each test start with the page
        // and its layout attached.
        ecs::flushEntityEvents();
    }

    void TearDown() override {
        m_layout = nullptr;
        m_page = nullptr;
        ResourceTest::TearDown();
    }

    void addSystems() override {
        ResourceTest::addSystems();
        // Both systems are kept in members besides being registered with the host, because frame()
        // calls them directly.
        m_layouts = new ecs::LayoutSystem;
        m_input = new ecs::InputSystem;
        ecs::host::addSystem(ecs::LayoutSystem::TYPE, m_layouts.get());
        ecs::host::addSystem(ecs::InputSystem::TYPE, m_input.get());
    }

    /// One frame in which `keys` were released: input, entity events, layout pass.
    void frame(std::vector<int> keys = {}) {
        for (int key : keys) {
            m_input->keyDown(key);
            m_input->keyUp(key);
        }
        // The order matters: the input update reacts to the keys, the flush delivers the attach of
        // a new debug frame, which invalidates the layout, and the pass then arranges it within
        // the same frame. With the flush last, a new debug frame would miss that pass.
        m_input->call(ecs::System::UPDATE_INPUT, 0.016f);
        ecs::flushEntityEvents();
        m_layouts->call(ecs::System::UPDATE_PRE_RENDER, 0.016f);
    }

    /// The names of the page's child entities.
    std::vector<std::string> children() const {
        std::vector<std::string> names;
        for (ecs::Entity* child = m_page->firstChild(); child; child = child->nextSibling()) {
            names.push_back(child->name());
        }
        return names;
    }

    Ptr<ecs::LayoutSystem> m_layouts;
    Ptr<ecs::InputSystem> m_input;
    Ptr<ecs::Entity> m_page;
    Ptr<ecs::Layout> m_layout;
};

TEST_F(DebugFrameTest, KeyTwentyFourShowsTheFrameWithItsNameAndHidesItAgain) {
    frame({ecs::Layout::DEBUG_KEY_LABELLED});
    ecs::Entity* shown = m_layout->debugFrameEntity();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(children(), std::vector<std::string>{"debugFrame"});
    EXPECT_EQ(shown->state(), ecs::Entity::STARTED);

    const std::vector<Ptr<ecs::Component>>& parts = shown->components();
    // Asserted rather than expected, because the indexing below needs all four components and the
    // cast needs the right type.
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0]->type(), ecs::Tag::TYPE);
    EXPECT_EQ(parts[1]->type(), ecs::Transform::TYPE);
    EXPECT_EQ(parts[2]->type(), ecs::Layer::TYPE);
    ASSERT_EQ(parts[3]->type(), ecs::StretchBox::TYPE);
    const auto& border = static_cast<const ecs::StretchBox&>(*parts[3]);
    EXPECT_EQ(border.baseName(), "DEBUG_BORDER");
    EXPECT_EQ(border.shaderName(), "ptc");
    EXPECT_EQ(border.color() >> 24, 0xFFu);
    // No exact colour is expected; the three lower bytes need only lie between 127 and 254. The
    // shift binds tighter than the mask, so one byte is compared at a time.
    for (int shift : {0, 8, 16}) {
        const std::uint32_t channel = border.color() >> shift & 0xFF;
        EXPECT_GE(channel, 127u);
        EXPECT_LE(channel, 254u);
    }
    // The page scales its children by 2, and 2 × 0.5 = 1 cancels that out.
    EXPECT_FLOAT_EQ(shown->getTransform().matrix(0, 0), 0.5f) << "not scaled with the page";
    EXPECT_FLOAT_EQ(shown->getTransform().matrix(1, 1), 0.5f);

    ecs::Entity* name = shown->firstChild();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->name(), "dbgLabel");
    auto* label = static_cast<ecs::Label*>(name->findComponent(ecs::Label::TYPE));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "page");
    EXPECT_EQ(label->fontName(), "FONT_SPACE_BASIC");
    EXPECT_EQ(label->anchor(), game::Anchor(game::Anchor::TOP, game::Anchor::LEFT));

    frame({ecs::Layout::DEBUG_KEY_LABELLED});
    EXPECT_EQ(m_layout->debugFrameEntity(), nullptr);
    EXPECT_TRUE(children().empty());
}

TEST_F(DebugFrameTest, KeyTwentySixShowsTheFrameWithoutAName) {
    frame({ecs::Layout::DEBUG_KEY});
    ASSERT_NE(m_layout->debugFrameEntity(), nullptr);
    EXPECT_EQ(m_layout->debugFrameEntity()->firstChild(), nullptr);
    frame({ecs::Layout::DEBUG_KEY});
    EXPECT_EQ(m_layout->debugFrameEntity(), nullptr);
}

TEST_F(DebugFrameTest, BothKeysInOneFrameActOnlyOnTwentyFour) {
    // The unlabelled key is released first, yet the labelled one decides. Had both acted, the
    // second would have undone the first and left no frame.
    frame({ecs::Layout::DEBUG_KEY, ecs::Layout::DEBUG_KEY_LABELLED});
    ASSERT_NE(m_layout->debugFrameEntity(), nullptr);
    EXPECT_NE(m_layout->debugFrameEntity()->firstChild(), nullptr) << "shown with its name";
    frame();
    frame({ecs::Layout::DEBUG_KEY_LABELLED, 25});
    EXPECT_EQ(m_layout->debugFrameEntity(), nullptr);
}

TEST_F(DebugFrameTest, OneKeySwitchesTheFrameOfEveryLayoutOnce) {
    const Ptr<ecs::Entity> inner = new ecs::Entity("inner");
    const Ptr<ecs::Layout> innerLayout = new ecs::Layout;
    inner->addComponent(innerLayout.get());
    m_page->addChild(inner.get());
    ecs::flushEntityEvents();

    frame({ecs::Layout::DEBUG_KEY});
    EXPECT_NE(m_layout->debugFrameEntity(), nullptr);
    EXPECT_NE(innerLayout->debugFrameEntity(), nullptr);
    // A release counts for one update. If it lingered, this frame would switch both layouts off
    // again.
    frame();
    EXPECT_NE(innerLayout->debugFrameEntity(), nullptr) << "a frame without the key changes nothing";
    frame({ecs::Layout::DEBUG_KEY});
    EXPECT_EQ(m_layout->debugFrameEntity(), nullptr);
    EXPECT_EQ(innerLayout->debugFrameEntity(), nullptr);
}

TEST_F(DebugFrameTest, TheAttachedFrameIsLaidOutOverTheLayoutsRectangle) {
    // A frame without keys arranges the layout first, so its size is settled before the debug
    // frame appears.
    frame();
    ASSERT_EQ(m_layout->arrangedSize(), math::float2(120.0f, 50.0f));
    frame({ecs::Layout::DEBUG_KEY});
    ecs::Entity* shown = m_layout->debugFrameEntity();
    ASSERT_NE(shown, nullptr);
    const auto& border = static_cast<const ecs::StretchBox&>(*shown->findComponent(ecs::StretchBox::TYPE));
    ASSERT_TRUE(border.loaded());
    // The frame's attach invalidated the layout, and the pass arranged the frame at the layout's size.
    const float scaling = ecs::LayoutSystem::scaling(m_layout.get());
    EXPECT_FLOAT_EQ(border.drawScale().x, 4.0f / 11.0f / scaling);
    EXPECT_EQ(border.columns()[1], 310); // (120 - 20 × 4/11) × 11/4, whole
    // (50 − 20 × 4/11) × 11/4 = 137.5 − 20 = 117.5, of which the whole part remains.
    EXPECT_EQ(border.rows()[1], 117);
    EXPECT_EQ(shown->getTransform().getTranslation(), math::float2(0.0f, 0.0f));
}

TEST_F(DebugFrameTest, ALayoutRemovedWhileItsFrameShowsNoLongerHearsOfFramesAttaching) {
    // Held by a Ptr of its own, because the layout must outlive its removal from the page and be
    // measured again afterwards.
    const Ptr<layouttest::CountingLayout> removed = new layouttest::CountingLayout;
    m_page->removeComponent(m_layout.get());
    m_page->addComponent(removed.get());
    ecs::flushEntityEvents();
    frame({ecs::Layout::DEBUG_KEY});
    ASSERT_NE(removed->debugFrameEntity(), nullptr);

    m_page->removeComponent(removed.get());
    ecs::flushEntityEvents();
    // Off the page, the layout is measured through a node made by hand.
    ecs::Node<ecs::Layout> node;
    node.component = removed.get();
    // Fills the cache, so that the later measure with the same offer runs measureImpl again only
    // if something invalidated the layout in between.
    removed->measure(math::float2(100.0f, 100.0f), node);
    const int measures = removed->measures;
    const Ptr<ecs::Entity> another = new ecs::Entity("another");
    // With the tag "debugframe" this entity imitates a debug frame attaching below the page. A
    // handler left behind would answer by invalidating the removed layout, and the count would
    // rise.
    another->addComponent(new ecs::Tag("debugframe"));
    m_page->addChild(another.get());
    ecs::flushEntityEvents();
    removed->measure(math::float2(100.0f, 100.0f), node);
    EXPECT_EQ(removed->measures, measures) << "still cached: the frame's attach handler left with the layout";
}

} // namespace
