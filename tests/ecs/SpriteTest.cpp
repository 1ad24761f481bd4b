/*
 * Checks how a sprite component turns the sprite it shows into a quad, a visual box and a layout
 * size. The fixture attaches one component to a scene and renders it into a recording context,
 * whose batches expose the vertices for comparison. Corners are kept in the sprite's local space
 * and rebuilt when the sprite, anchor or clip rectangle changes; the world transform and viewport
 * are applied when rendering. The later tests resolve sprites by name through resource scopes and
 * check that a shown sprite stays usable after its sheet is gone.
 */
#include "RecordingContext.h"
#include "ResourceSupport.h"
#include "SceneSupport.h"
#include "support/JSONText.h"
#include "support/LogCapture.h"
#include "support/StubImage.h"

#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/Host.h>
#include <ecs/LayoutSystem.h>
#include <ecs/ResourceScope.h>
#include <ecs/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <math/OBB2D.h>
#include <math/Transform.h>
#include <math/float4.h>
#include <string>
#include <vector>

namespace {

using lang::Ptr;
using math::float2;

/// A sprite component attached in a scene over a recording context (320 x 480), and a sheet to show from.
class SpriteTest : public test::SceneTest {
protected:
    void SetUp() override {
        m_context.setShaderPath("shaders");
        // The context is in place before the component is attached further down, because attaching
        // is what asks it for the shader.
        ecs::host::detail::setContext(&m_context);
        SceneTest::SetUp();
        m_image = new support::StubImage(256, 256, 256, 256);
        m_sheet = new game::SpriteSheet(m_image.get());
        m_sprite = new ecs::Sprite;
        m_entity = new ecs::Entity("drawn");
        m_entity->addComponent(m_sprite.get());
        m_root->addChild(m_entity.get());
        // Entity events are queued, so the attachment takes effect in this flush and not in
        // addChild().
        ecs::flushEntityEvents();
    }

    void TearDown() override {
        // The scene goes first, while the context is still set. The global pointer is then cleared
        // because m_context is a member of the fixture and dies with it.
        SceneTest::TearDown();
        ecs::host::detail::setContext(nullptr);
    }

    /// Shows a new sprite of the sheet: w x h at (0, 0) of the image, with the given pivot.
    game::Sprite* show(int w, int h, int pivotX, int pivotY) {
        game::Sprite* sprite =
            m_sheet->createSprite("art", 0, 0, w, h, pivotX, pivotY, game::Sprite::ROTATION_NONE);
        m_sprite->setSprite(sprite);
        return sprite;
    }

    /// What one render of the sprite draws: its batch, empty when it drew nothing.
    test::RecordedBatch drawOnce(const math::Transform& world = math::Transform()) {
        // Takes away whatever earlier renders left in the batcher, so that an empty result really
        // means this render drew nothing.
        m_context.drawnBatches();
        m_sprite->render(m_context, world);
        std::vector<test::RecordedBatch> batches = m_context.drawnBatches();
        return batches.empty() ? test::RecordedBatch() : batches.back();
    }

    test::RecordingContext m_context;
    Ptr<gr::Image> m_image;
    Ptr<game::SpriteSheet> m_sheet;
    Ptr<ecs::Sprite> m_sprite;
    Ptr<ecs::Entity> m_entity;
};

// Corners run top left, top right, bottom left, bottom right, with y pointing down. Both sequences
// need at least four entries.
void expectCorners(const float2* corners, const std::vector<float2>& expected, const std::string& what) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(corners[i].x, expected[static_cast<std::size_t>(i)].x) << what << " corner " << i;
        EXPECT_FLOAT_EQ(corners[i].y, expected[static_cast<std::size_t>(i)].y) << what << " corner " << i;
    }
}

TEST_F(SpriteTest, AttachingNamesThePtcShaderAndTheDefaultAnchorIsThePivot) {
    EXPECT_EQ(m_sprite->shaderName(), "ptc");
    EXPECT_EQ(m_context.shaders, std::vector<std::string>{"shaders/ptc"});
    EXPECT_EQ(m_sprite->anchor(), game::Anchor(game::Anchor::BASELINE, game::Anchor::PIVOT));
    EXPECT_EQ(m_sprite->clipRect(), ecs::uninitializedRect);
    EXPECT_EQ(m_sprite->color(), 0xFFFFFFFFu);
    EXPECT_EQ(ecs::host::getComponentFactory().create("ecs::Sprite")->type(), ecs::Sprite::TYPE);
}

// The anchor decides which point of the art lies at the local origin. For 10 x 20 art with its
// pivot at (2, 15), the left edge is -2, the right 10 - 2 = 8, the top -15 and the bottom 20 - 15
// = 5. The 15 x 9 case needs real halves, 7.5 and 4.5, where integer division would give 7 and 4.
// Anchor values outside the known ones behave like top left.
TEST_F(SpriteTest, CornersFollowTheAnchorWithFloatingPointHalves) {
    const struct {
        const char* name;
        int w, h, pivotX, pivotY;
        game::Anchor anchor;
        std::vector<float2> corners;
    } cases[] = {
        {"pivot", 16, 16, 8, 8, {4, 3}, {{-8, -8}, {8, -8}, {-8, 8}, {8, 8}}},
        {"top left", 16, 16, 8, 8, {0, 0}, {{0, 0}, {16, 0}, {0, 16}, {16, 16}}},
        {"bottom right", 16, 16, 8, 8, {2, 2}, {{-16, -16}, {0, -16}, {-16, 0}, {0, 0}}},
        {"odd size centred",
         15,
         9,
         0,
         0,
         {1, 1},
         {{-7.5f, -4.5f}, {7.5f, -4.5f}, {-7.5f, 4.5f}, {7.5f, 4.5f}}},
        {"pivot off centre", 10, 20, 2, 15, {3, 3}, {{-2, -15}, {8, -15}, {-2, 5}, {8, 5}}},
        {"values without a meaning", 10, 20, 2, 15, {9, 7}, {{0, 0}, {10, 0}, {0, 20}, {10, 20}}},
    };
    for (const auto& c : cases) {
        // The anchor changes while the previous case's sprite is still shown, or none in the first
        // round. The corners are right only because show() rebuilds them for the new size.
        m_sprite->setAnchor(c.anchor);
        show(c.w, c.h, c.pivotX, c.pivotY);
        expectCorners(m_sprite->getCorners(), c.corners, c.name);
    }
}

TEST_F(SpriteTest, TheLocalPivotUsesTheSameHalvesAsTheCorners) {
    show(15, 9, 0, 0);
    m_sprite->setAnchor({1, 1});
    float2 pivot;
    m_entity->call(ecs::LayoutSystem::GET_LOCALPIVOT, pivot);
    // The centre of 15 x 9 art is (7.5, 4.5) in art pixels, and layout works in design units at
    // 4/11 per art pixel, giving about (2.73, 1.64).
    EXPECT_FLOAT_EQ(pivot.x, 7.5f * 4 / 11);
    EXPECT_FLOAT_EQ(pivot.y, 4.5f * 4 / 11);
}

TEST_F(SpriteTest, AClipRectangleCutsTheQuadAndItsTextureCoordinates) {
    show(16, 16, 8, 8);
    // The rectangle is left, top, right, bottom in art pixels from the sprite's top left corner.
    // Keeping rows 0 to 8 moves the bottom edge from 8 to -8 + 8 = 0, while the other edges stay.
    m_sprite->setClipRect(gr::Rect(0, 0, 16, 8));
    expectCorners(m_sprite->getCorners(), {{-8, -8}, {8, -8}, {-8, 0}, {8, 0}}, "upper half");
    const std::vector<math::float4> clipped = drawOnce().texCoords;
    ASSERT_EQ(clipped.size(), 6u);
    // Triangles 0, 1, 2 and 2, 1, 3: vertex 0 is corner 0, vertex 5 corner 3.
    EXPECT_FLOAT_EQ(clipped[0].y, 0);
    // Texture coordinates are fractions of the 256 pixel image: the full width ends at 16 / 256,
    // the clipped height at 8 / 256.
    EXPECT_FLOAT_EQ(clipped[5].x, 16 / 256.0f);
    EXPECT_FLOAT_EQ(clipped[5].y, 8 / 256.0f) << "half-way towards the top";

    // The uninitialized rectangle means no clipping, so corners and texture coordinates must both
    // return to the full sprite.
    m_sprite->setClipRect(ecs::uninitializedRect);
    expectCorners(m_sprite->getCorners(), {{-8, -8}, {8, -8}, {-8, 8}, {8, 8}}, "restored");
    EXPECT_FLOAT_EQ(drawOnce().texCoords[5].y, 16 / 256.0f);
}

// The word is ordered alpha, red, green, blue, while the vertex holds red, green, blue, alpha as
// floats from 0 to 255. So 0x40102030 becomes 16, 32, 48, 64.
TEST_F(SpriteTest, TheColourWordTintsAllSixVertices) {
    show(16, 16, 8, 8);
    const struct {
        std::uint32_t argb;
        float rgba[4];
    } cases[] = {
        {0x80FFFFFF, {255, 255, 255, 128}}, {0xFF000000, {0, 0, 0, 255}}, {0x40102030, {16, 32, 48, 64}}};
    for (const auto& c : cases) {
        m_sprite->setColor(c.argb);
        const std::vector<math::float4> colors = drawOnce().colors;
        ASSERT_EQ(colors.size(), 6u);
        for (const math::float4& color : colors) {
            const float channels[4] = {color.x, color.y, color.z, color.w};
            for (int i = 0; i < 4; ++i) {
                EXPECT_FLOAT_EQ(channels[i], c.rgba[i]) << std::hex << c.argb << " channel " << i;
            }
        }
    }
}

TEST_F(SpriteTest, PositionsMapThroughTheWorldTransformIntoTheViewport) {
    show(20, 10, 0, 0);
    // With the top left anchor, corner 0 lies exactly at the world translation, which keeps the
    // expected position simple.
    m_sprite->setAnchor({0, 0});
    math::Transform world;
    world.setTranslation({110, 60});
    const struct {
        const char* name;
        gr::Rect viewport;
        float topLeft[2];
    } cases[] = {
        {"viewport at the origin", gr::Rect(0, 0, 320, 480), {110 * 2 / 320.0f - 1, 1 - 60 * 2 / 480.0f}},
        {"viewport moved in", gr::Rect(110, 60, 430, 540), {-1, 1}},
    };
    for (const auto& c : cases) {
        m_context.setViewport(c.viewport);
        const std::vector<math::float4> positions = drawOnce(world).positions;
        ASSERT_EQ(positions.size(), 6u) << c.name;
        EXPECT_FLOAT_EQ(positions[0].x, c.topLeft[0]) << c.name;
        EXPECT_FLOAT_EQ(positions[0].y, c.topLeft[1]) << c.name;
        EXPECT_FLOAT_EQ(positions[0].z, 0.5f) << c.name;
        EXPECT_FLOAT_EQ(positions[5].x - positions[0].x, 20 * 2 / 320.0f) << c.name;
    }
}

TEST_F(SpriteTest, TheQuadWaitsInTheBatcherAndIsDrawnWithThePrototypeOfTheShader) {
    show(16, 16, 8, 8);
    // Forgets the calls recorded during setup, so that what follows belongs to this render alone.
    m_context.calls.clear();
    m_sprite->render(m_context, math::Transform());
    EXPECT_TRUE(m_context.calls.empty()) << "nothing drawn yet";
    EXPECT_EQ(m_context.batcher()->vertexCount(), 6);
    EXPECT_EQ(m_context.batcher()->getShader(), m_sprite->shader()->prototype());
    EXPECT_EQ(m_context.batcher()->getImage(), m_image.get());

    // Rendering only queued six vertices. Asking for the drawn batches is what makes the batcher
    // issue its pass.
    const std::vector<test::RecordedBatch> batches = m_context.drawnBatches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].texture, m_image->getTexture());
    EXPECT_EQ(m_context.calls,
              (std::vector<std::string>{"begin", "beginPass 0", "draw 2", "endPass", "end"}));
}

TEST_F(SpriteTest, AnEmptyViewportDrawsNothing) {
    show(16, 16, 8, 8);
    // Left and right are both 10, so the viewport has no width, although its height is 30.
    m_context.setViewport(gr::Rect(10, 10, 10, 40));
    EXPECT_TRUE(drawOnce().positions.empty());
}

// Visibility affects drawing only. An invisible sprite must keep its place in the layout and still
// report its box.
TEST_F(SpriteTest, AnInvisibleSpriteDrawsNothingButStillAnswersBoxAndLayout) {
    show(100, 50, 50, 25);
    m_sprite->setVisible(false);
    EXPECT_TRUE(drawOnce().positions.empty());

    math::OBB2D box;
    bool found = false;
    m_entity->call(ecs::GraphicsSystem::GET_VISUAL_OBB2D, &box, &found);
    EXPECT_TRUE(found);
    // 100 x 50 art with its pivot in the middle spans -50..50 by -25..25, so (-49, -24) is just
    // inside and (51, 0) just outside.
    EXPECT_TRUE(box.overlaps({-49, -24}));
    EXPECT_FALSE(box.overlaps({51, 0}));

    float2 size;
    bool measured = false;
    m_entity->call(ecs::LayoutSystem::LAYOUT_MEASURE, size, 1.0f, measured);
    EXPECT_TRUE(measured);
    EXPECT_FLOAT_EQ(size.x, 36.363637f);
    EXPECT_FLOAT_EQ(size.y, 18.181818f);
}

// Art pixels become design units at 4/11 and are divided by the sheet's scale: a width of 100
// measures 100 * 4 / 11 = 36.36 at scale 1 and 18.18 at scale 2.
TEST_F(SpriteTest, MeasureAndArrangeConvertArtPixelsToDesignUnits) {
    show(100, 50, 0, 0);
    for (const float sheetScale : {1.0f, 2.0f}) {
        m_sheet->setScale(sheetScale);
        show(100, 50, 0, 0);
        float2 size;
        bool measured = false;
        m_sprite->measureLayout(size, 1.0f, measured);
        EXPECT_FLOAT_EQ(size.x, 36.363637f / sheetScale);
        EXPECT_FLOAT_EQ(size.y, 18.181818f / sheetScale);
    }
    // The layout scale is the arranged size over the art size in pixels, 72.73 / 100 and 36.36 /
    // 50. It is not relative to the measured size: the sheet's scale is still 2 here and doesn't
    // enter the result.
    m_sprite->arrangeLayout({72.727272f, 36.363636f}, 1.0f);
    EXPECT_FLOAT_EQ(m_sprite->layoutScale().x, 0.72727272f);
    EXPECT_FLOAT_EQ(m_sprite->layoutScale().y, 0.72727272f);

    // The visible box follows the layout scale; the drawn corners get it at draw time.
    math::OBB2D box;
    bool found = false;
    m_sprite->getOBB2D(&box, &found);
    // Extents are half sizes, so the 100 wide art counts as 50 before scaling.
    EXPECT_FLOAT_EQ(box.getExtents().x, 50 * 0.72727272f);
}

TEST_F(SpriteTest, WithoutASpriteNothingIsDrawnOrAnswered) {
    math::OBB2D box;
    bool found = false;
    // The value -1 shows that an unanswered measure leaves the caller's size untouched.
    float2 size(-1, -1);
    bool measured = false;
    m_entity->call(ecs::GraphicsSystem::GET_VISUAL_OBB2D, &box, &found);
    m_entity->call(ecs::LayoutSystem::LAYOUT_MEASURE, size, 1.0f, measured);
    EXPECT_FALSE(found);
    EXPECT_FALSE(measured);
    EXPECT_EQ(size, float2(-1, -1));
    EXPECT_TRUE(drawOnce().positions.empty());
}

// Corners set by hand are an override of the quad only. The box keeps following the art, with an
// extent of 16 / 2 = 8, and the next rebuild, here through setAnchor(), overwrites them.
TEST_F(SpriteTest, SetCornersChangesTheDrawnQuadUntilTheNextRebuildButNotTheBox) {
    show(16, 16, 8, 8);
    const float2 wide[4] = {{-32, -8}, {32, -8}, {-32, 8}, {32, 8}};
    m_sprite->setCorners(wide);
    expectCorners(m_sprite->getCorners(), {{-32, -8}, {32, -8}, {-32, 8}, {32, 8}}, "set");
    math::OBB2D box;
    bool found = false;
    m_sprite->getOBB2D(&box, &found);
    EXPECT_FLOAT_EQ(box.getExtents().x, 8);
    m_sprite->setAnchor({0, 0});
    expectCorners(m_sprite->getCorners(), {{0, 0}, {16, 0}, {0, 16}, {16, 16}}, "rebuilt");
}

TEST_F(SpriteTest, AShownSpriteOutlivesItsSheet) {
    show(16, 16, 8, 8);
    m_sheet = nullptr; // the sheet and its table of sprites go
    ASSERT_NE(m_sprite->getSprite(), nullptr);
    // The sprite loses its link to the sheet but stays alive through the component. The quad must
    // still be drawn, so rendering can't rely on reaching the image through the sheet.
    EXPECT_EQ(m_sprite->getSprite()->getSheet(), nullptr);
    EXPECT_EQ(drawOnce().positions.size(), 6u);
}

TEST_F(SpriteTest, ANameWithoutAScopeAboveShowsNothingAndWarns) {
    show(16, 16, 8, 8);
    support::LogCapture log;
    // A sprite is already shown at this point. A name that can't be resolved must clear it, not
    // leave the old art on screen.
    m_sprite->setSpriteName("ok");
    EXPECT_EQ(m_sprite->getSprite(), nullptr);
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "Sprite",
                        "No resource scope above entity \"drawn\" to find sprite \"ok\""),
              1);
}

/// Sprites named in scene data, resolved through the resource scopes above them.
class SpriteScopeTest : public test::ResourceTest {};

TEST_F(SpriteScopeTest, ANameIsLookedUpInTheNearestScopeAndAnUnknownOneGetsThePlaceholder) {
    write("ui.json", R"({"sprites": {"ok": [0, 0, 30, 20, 15, 10]}})");
    m_scope->load<game::Sprite>("ui.json");
    const Ptr<ecs::Entity> entity = new ecs::Entity("button");
    // The name is read while the entity is still outside the tree, with no scope above it. The
    // sprite is expected only after the entity has been added and the events flushed.
    entity->deserialize(support::parsed(R"({"comps": [{"type": "ecs::Sprite", "data": {"sprite": "ok"}}]})"));
    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    auto* sprite = static_cast<ecs::Sprite*>(entity->findComponent(ecs::Sprite::TYPE));
    ASSERT_NE(sprite->getSprite(), nullptr);
    EXPECT_EQ(sprite->getSprite()->getWidth(), 30);

    sprite->setSpriteName("missing");
    ASSERT_NE(sprite->getSprite(), nullptr);
    // The width of 16 is that of the manager's placeholder. The component keeps the name it was
    // asked for, even though no sheet has it.
    EXPECT_EQ(sprite->getSprite()->getWidth(), 16);
    EXPECT_EQ(sprite->spriteName(), "missing");

    sprite->setSpriteName("");
    EXPECT_EQ(sprite->getSprite(), nullptr);
}

TEST_F(SpriteScopeTest, ASheetUnloadedUnderAShownSpriteIsNeverReadAfterItGoes) {
    write("ui.json", R"({"sprites": {"ok": [0, 0, 30, 20, 15, 10]}})");
    const Ptr<ecs::Entity> page = new ecs::Entity("page");
    Ptr<ecs::ResourceScope> scope = new ecs::ResourceScope;
    page->addComponent(scope.get());
    scope->load<game::Sprite>("ui.json");
    const Ptr<ecs::Sprite> sprite = new ecs::Sprite;
    page->addComponent(sprite.get());
    m_root->addChild(page.get());
    ecs::flushEntityEvents();
    sprite->setSpriteName("ok");
    ASSERT_NE(sprite->getSprite(), nullptr);

    // The scope has to be detached and released before the update, since a scope that still used
    // the sheet would keep it loaded and the test would prove nothing.
    page->removeComponent(scope.get());
    ecs::flushEntityEvents();
    scope = nullptr;
    resourceSystem()->call(ecs::System::UPDATE_LOGIC, 0.016f); // unloads the sheet nobody uses
    ASSERT_NE(sprite->getSprite(), nullptr);
    EXPECT_EQ(sprite->getSprite()->getWidth(), 30);
    float2 size;
    bool measured = false;
    sprite->measureLayout(size, 1, measured);
    // The width still comes from the kept sprite, 30 * 4 / 11 = 10.91, and measuring works
    // although the sheet that supplied the scale has been unloaded.
    EXPECT_FLOAT_EQ(size.x, 30 * 4 / 11.0f);
}

} // namespace
