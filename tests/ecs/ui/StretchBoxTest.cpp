/*
 * Checks the stretch box without a GPU: how it finds its nine sprites, measures and arranges
 * itself, hands its border to a padding layout, logs what is missing and batches its cells.
 * SetUp() loads the sheets and prepares a box that is still detached, so a test can change its
 * name, colour or neighbours first. attach() then puts it in the tree and delivers the events that
 * start the sprite lookup. After that, tests send layout messages or call draw(), which returns
 * the batches the recording context caught.
 */
#include "../RecordingContext.h"
#include "../ResourceSupport.h"
#include "UiSupport.h"
#include "support/LogCapture.h"

#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/Host.h>
#include <ecs/Layout.h>
#include <ecs/LayoutSystem.h>
#include <ecs/Transform.h>
#include <ecs/layout/PaddingLayout.h>
#include <ecs/ui/StretchBox.h>
#include <game/Sprite.h>
#include <gtest/gtest.h>
#include <lang/Log.h>
#include <lang/Ptr.h>
#include <math/OBB2D.h>
#include <math/Transform.h>
#include <string>
#include <vector>

namespace {

using lang::Ptr;
using math::float2;

/// A stretch box "frame" under the root scope, whose sheets "box.json" (BOX_0 to BOX_8, 10 x 10 each) and
/// "hole.json" (HOLE_0 to HOLE_8 without HOLE_4) are loaded; it draws into a recording context.
class StretchBoxTest : public test::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        m_recording.setShaderPath("shaders");
        // The context is put in place before the sheets load, so that loading and drawing both go
        // through the recording one.
        ecs::host::detail::setContext(&m_recording);
        write("box.json", "{\"size\": [128, 16], \"sprites\": {" + uitest::nineCells("BOX") + "}}");
        write("hole.json", "{\"size\": [128, 16], \"sprites\": {" + uitest::nineCells("HOLE", 4) + "}}");
        m_scope->load<game::Sprite>("box.json");
        m_scope->load<game::Sprite>("hole.json");
        m_entity = new ecs::Entity("frame");
        m_box = new ecs::StretchBox;
        m_box->setBaseName("BOX");
        m_entity->addComponent(m_box.get());
    }

    void TearDown() override {
        // Drops the fixture's own references first, so the base class tears down without them
        // keeping the box alive.
        m_entity = nullptr;
        m_box = nullptr;
        ResourceTest::TearDown();
    }

    void addSystems() override {
        ResourceTest::addSystems();
        ecs::host::addSystem(ecs::LayoutSystem::TYPE, new ecs::LayoutSystem);
    }

    void attach() {
        m_root->addChild(m_entity.get());
        // Adding the child only queues the attach events; the box has no sprites until they are
        // flushed.
        ecs::flushEntityEvents();
    }

    std::vector<test::RecordedBatch> draw() {
        // The result is discarded on purpose: it takes away batches recorded earlier, so the
        // second call returns this render's alone.
        m_recording.drawnBatches();
        m_box->render(m_recording, math::Transform());
        return m_recording.drawnBatches();
    }

    float2 measure(float2 offered) {
        bool measured = false;
        // The offer is passed by reference and overwritten with the wanted size.
        m_entity->call(ecs::LayoutSystem::LAYOUT_MEASURE, offered, 1.0f, measured);
        EXPECT_TRUE(measured);
        return offered;
    }

    test::RecordingContext m_recording;
    Ptr<ecs::Entity> m_entity;
    Ptr<ecs::StretchBox> m_box;
};

TEST_F(StretchBoxTest, TakesTheOfferButNeverLessThanItsBorder) {
    attach();
    ASSERT_TRUE(m_box->loaded());
    // Two 10-pixel corners at 4/11 unit per art pixel: 20 × 4/11 = 7.2727. Each axis is held to it
    // separately, as the 5 by 40 case shows.
    const float border = 7.272727f;
    const struct {
        float2 offered;
        float2 size;
    } cases[] = {
        {{100.0f, 40.0f}, {100.0f, 40.0f}},
        {{5.0f, 5.0f}, {border, border}},
        {{5.0f, 40.0f}, {border, 40.0f}},
        {ecs::Layout::LAYOUT_MAX, ecs::Layout::LAYOUT_MAX},
    };
    for (const auto& c : cases) {
        const float2 size = measure(c.offered);
        EXPECT_FLOAT_EQ(size.x, c.size.x) << c.offered.x;
        EXPECT_FLOAT_EQ(size.y, c.size.y) << c.offered.y;
    }
}

TEST_F(StretchBoxTest, ArrangeStretchesTheMiddleInWholeArtPixels) {
    attach();
    m_entity->call(ecs::LayoutSystem::LAYOUT_ARRANGE, float2(100.0f, 40.0f), 0.5f);
    // 100 units are 275 art pixels and 40 units are 110. Taking off the 20 border pixels leaves
    // 255 and 90 for the middle.
    EXPECT_EQ(m_box->columns(), (std::array<int, 3>{10, 255, 10}));
    EXPECT_EQ(m_box->rows(), (std::array<int, 3>{10, 90, 10}));
    // The art pixel's 4/11 unit divided by the scaling of 0.5, the same rule as for a label.
    EXPECT_FLOAT_EQ(m_box->drawScale().x, 0.72727275f);
    EXPECT_FLOAT_EQ(m_box->drawScale().y, 0.72727275f);

    math::OBB2D box;
    bool found = false;
    m_box->getOBB2D(&box, &found);
    ASSERT_TRUE(found);
    EXPECT_TRUE(box.overlaps(float2(1.0f, 1.0f)));
    EXPECT_TRUE(box.overlaps(float2(199.0f, 79.0f))); // 275 × 0.727 by 110 × 0.727
    // 275 and 110 art pixels at 0.727 make a box of 200 by 80, so x = 201 is just outside.
    EXPECT_FALSE(box.overlaps(float2(201.0f, 40.0f)));

    // An unbounded arrange neither overflows nor shrinks the box below its border.
    m_entity->call(ecs::LayoutSystem::LAYOUT_ARRANGE, ecs::Layout::LAYOUT_MAX, 1.0f);
    // A huge float must not wrap to a negative int when it is turned into a column width, hence
    // the large lower bound.
    EXPECT_GT(m_box->columns()[1], 1000000);
    m_entity->call(ecs::LayoutSystem::LAYOUT_ARRANGE, float2(1.0f, 1.0f), 1.0f);
    // One unit is 2.75 art pixels, less than the 20 of the border, so the middle stops at 0
    // instead of going negative.
    EXPECT_EQ(m_box->columns()[1], 0);
}

TEST_F(StretchBoxTest, APaddingLayoutBesideItGetsTheBorderAsMargins) {
    const Ptr<ecs::PaddingLayout> padding = new ecs::PaddingLayout;
    // Added before attach(), so that the padding is already on the entity when the box finds its
    // sprites and passes on its border.
    m_entity->addComponent(padding.get());
    attach();
    // The border of 10 art pixels is 3.64 units, and the whole-number margin drops the fraction;
    // rounding to nearest would give 4.
    EXPECT_EQ(padding->top(), 3);
    EXPECT_EQ(padding->left(), 3);
    EXPECT_EQ(padding->bottom(), 3);
    EXPECT_EQ(padding->right(), 3);
}

TEST_F(StretchBoxTest, AMissingCellLogsItsNameAndTheBoxShowsNothing) {
    const Ptr<ecs::PaddingLayout> padding = new ecs::PaddingLayout;
    m_entity->addComponent(padding.get());
    m_box->setBaseName("HOLE");
    // Capturing starts before attach(), since the warning is logged while the events are flushed.
    support::LogCapture log;
    attach();
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "StretchBox", "frame: Couldn't find sprite HOLE_4"), 1);
    EXPECT_FALSE(m_box->loaded());
    EXPECT_EQ(m_box->sprite(0), nullptr) << "the cells found before the missing one are forgotten";
    EXPECT_TRUE(draw().empty());
    float2 size(1.0f, 2.0f);
    bool measured = false;
    m_entity->call(ecs::LayoutSystem::LAYOUT_MEASURE, size, 1.0f, measured);
    EXPECT_FALSE(measured);
    // The margins stay at 0, not the 3 of a loaded box, because a failed lookup sets no border.
    EXPECT_EQ(padding->top(), 0);
}

TEST_F(StretchBoxTest, WithoutAScopeOrBaseNameItWarns) {
    support::LogCapture log;
    m_box->setBaseName("");
    attach();
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "StretchBox", "frame: No basename given."), 1);
    // Both warnings come from the same attach: complaining about the base name does not end the
    // lookup, which goes on to report cell 0.
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "StretchBox", "frame: Couldn't find sprite _0"), 1);

    m_entity->detachFromParent();
    m_root->removeComponent(m_scope.get());
    // The detach has to be delivered before the entity is attached again, so that the box starts a
    // new lookup, this time in a tree without a scope.
    ecs::flushEntityEvents();
    attach();
    EXPECT_EQ(
        log.count(lang::log::PRIORITY_WARNING, "StretchBox", "frame: Couldn't find ResourceScope from tree."),
        1);
    EXPECT_FALSE(m_box->loaded());
}

TEST_F(StretchBoxTest, DetachedAndAttachedAgainItLooksTheSpritesUpAgain) {
    attach();
    const std::vector<test::RecordedBatch> before = draw();
    m_entity->detachFromParent();
    ecs::flushEntityEvents();
    // Detaching drops the sprites, since the scope they came from may not be the one found at the
    // next attach.
    EXPECT_FALSE(m_box->loaded());
    EXPECT_EQ(m_box->sprite(4), nullptr);
    attach();
    ASSERT_TRUE(m_box->loaded());
    const std::vector<test::RecordedBatch> after = draw();
    ASSERT_EQ(after.size(), 1u);
    ASSERT_EQ(before.size(), 1u);
    // Nine cells of two triangles each, 6 vertices a cell, make 54.
    EXPECT_EQ(after[0].positions.size(), 54u);
    for (std::size_t i = 0; i < after[0].positions.size(); ++i) {
        EXPECT_EQ(after[0].texCoords[i].x, before[0].texCoords[i].x) << i;
        EXPECT_EQ(after[0].positions[i].x, before[0].positions[i].x) << i;
    }
}

TEST_F(StretchBoxTest, TheShaderOfTheDataIsKeptAndPtcIsTheDefault) {
    attach();
    EXPECT_EQ(m_box->shaderName(), "ptc");
    const Ptr<ecs::Entity> other = new ecs::Entity("custom");
    const Ptr<ecs::StretchBox> box = new ecs::StretchBox;
    // Set before the box is attached, to show that attaching fills in the default only where no
    // name was given.
    box->setShaderName("glow");
    other->addComponent(box.get());
    m_root->addChild(other.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(box->shaderName(), "glow");
}

TEST_F(StretchBoxTest, DrawsNineTintedCellsUnlessHidden) {
    m_box->setColor(0x80FFFFFFu);
    attach();
    m_entity->call(ecs::LayoutSystem::LAYOUT_ARRANGE, float2(100.0f, 40.0f), 4.0f / 11.0f);
    const std::vector<test::RecordedBatch> draws = draw();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].positions.size(), 54u);
    // The colour's top byte is alpha: 0x80 is 128. The recorded components run from 0 to 255, not
    // from 0 to 1.
    EXPECT_FLOAT_EQ(draws[0].colors[0].w, 128.0f);
    // Vertex 53 is the last one of the ninth cell, so the tint reaches to the end of the batch.
    EXPECT_FLOAT_EQ(draws[0].colors[53].x, 255.0f);
    // The top-left corner's texture: BOX_0 at (0, 0) of the 128 x 16 sheet, 10 x 10 pixels.
    EXPECT_FLOAT_EQ(draws[0].texCoords[0].x, 0.0f);
    // Vertex 5 is the corner opposite vertex 0, so the two together show the whole extent of the
    // cell: 0.078 by 0.625 of the sheet.
    EXPECT_FLOAT_EQ(draws[0].texCoords[5].x, 10.0f / 128.0f);
    EXPECT_FLOAT_EQ(draws[0].texCoords[5].y, 10.0f / 16.0f);

    m_box->setVisible(false);
    EXPECT_TRUE(draw().empty());
}

TEST_F(StretchBoxTest, CellsOnSeveralSheetsDrawOneRunPerSheet) {
    // The first four numbers of a sprite are x, y, width and height within its own sheet.
    write("top.json", "{\"sprites\": {\"SPLIT_0\": [0, 0, 10, 10, 0, 0], \"SPLIT_1\": [10, 0, 10, 10, 0, 0], "
                      "\"SPLIT_2\": [20, 0, 10, 10, 0, 0]}}");
    write("rest.json",
          "{\"sprites\": {\"SPLIT_3\": [0, 0, 10, 10, 0, 0], \"SPLIT_4\": [10, 0, 10, 10, 0, 0], "
          "\"SPLIT_5\": [20, 0, 10, 10, 0, 0], \"SPLIT_6\": [30, 0, 10, 10, 0, 0], "
          "\"SPLIT_7\": [40, 0, 10, 10, 0, 0], \"SPLIT_8\": [50, 0, 10, 10, 0, 0]}}");
    m_scope->load<game::Sprite>("top.json");
    m_scope->load<game::Sprite>("rest.json");
    m_box->setBaseName("SPLIT");
    attach();
    ASSERT_TRUE(m_box->loaded());
    const std::vector<test::RecordedBatch> draws = draw();
    ASSERT_EQ(draws.size(), 2u);
    // Cells are drawn in index order and a new batch starts where the sheet changes: three cells
    // give 18 vertices, the other six 36. Spreading the sheets alternately over the cells would
    // give more batches.
    EXPECT_EQ(draws[0].positions.size(), 18u);
    EXPECT_EQ(draws[1].positions.size(), 36u);
    EXPECT_FLOAT_EQ(draws[1].texCoords[0].x, 0.0f) << "SPLIT_3 at the left of its own sheet";
}

TEST_F(StretchBoxTest, ColumnsAndRowsTakeTheLargestSpriteAndWarnOnMismatches) {
    // The sprites may overlap on the sheet, because only their sizes matter here. The left column
    // is 12, 11 and 9 wide, and the bottom row is 10, 10 and 13 high.
    write("odd.json", "{\"sprites\": {\"ODD_0\": [0, 0, 12, 10, 0, 0], \"ODD_1\": [0, 0, 10, 10, 0, 0], "
                      "\"ODD_2\": [0, 0, 10, 10, 0, 0], \"ODD_3\": [0, 0, 11, 10, 0, 0], "
                      "\"ODD_4\": [0, 0, 10, 10, 0, 0], \"ODD_5\": [0, 0, 10, 10, 0, 0], "
                      "\"ODD_6\": [0, 0, 9, 10, 0, 0], \"ODD_7\": [0, 0, 10, 10, 0, 0], "
                      "\"ODD_8\": [0, 0, 10, 13, 0, 0]}}");
    m_scope->load<game::Sprite>("odd.json");
    m_box->setBaseName("ODD");
    support::LogCapture log;
    attach();
    // The box has not been arranged, so the middle column and row still have the sprites' own size
    // of 10.
    EXPECT_EQ(m_box->columns(), (std::array<int, 3>{12, 10, 10}));
    EXPECT_EQ(m_box->rows(), (std::array<int, 3>{10, 10, 13}));
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "StretchBox",
                        "frame: Inconsistent sprite widths: 12 vs 11 (choosing larger)"),
              1);
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "StretchBox",
                        "frame: Inconsistent sprite heights: 10 vs 13 (choosing larger)"),
              1);
    int warnings = 0;
    for (const lang::log::Event& record : log.records) {
        // The comparison adds 1 for each record with this tag, whatever its text, so an unexpected
        // third warning would be noticed.
        warnings += record.tag == "StretchBox";
    }
    EXPECT_EQ(warnings, 2) << "the bottom row's narrow corner is not compared";
}

} // namespace
