/*
 * Checks what sprites put on the screen and what that costs, by reading back pixels, counting GL
 * draw calls and allocations, and looking at the batcher's shader. A test attaches tinted squares
 * below a layer entity and flushes the entity events; drawFrame() then updates the world
 * transforms and lets the graphics system draw what the camera sees. The texels are white, so a
 * pixel shows the tint itself. Squares attached earlier stay in the scene, so tests that loop over
 * cases detach theirs before the next one.
 */
#include "gr/gl/ContextGLTest.h"
#include "support/AllocationCount.h"

#include <cstddef>
#include <cstdint>
#include <ecs/Camera.h>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/Host.h>
#include <ecs/Layer.h>
#include <ecs/LayerSystem.h>
#include <ecs/Sprite.h>
#include <ecs/Transform.h>
#include <functional>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <gr/Rect.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <math/Transform.h>
#include <vector>

namespace {

using gltest::Bytes;
using gr::gles2::GLFunction;
using lang::Ptr;

// Pixels are read back as red, green, blue, alpha bytes, while tints are written 0xAARRGGBB: the
// tint 0xFF0000FF is read as BLUE.
const Bytes GREEN{0, 255, 0, 255};
const Bytes BLUE{0, 0, 255, 255};

/// Sprites on the layer "ui" of a scene drawn by its graphics system through one camera, over the headless
/// GL context; each shows a white 60 x 60 sprite from its top-left corner, tinted.
class SpriteGLTest : public gltest::ContextGLTest {
protected:
    // The images need the GL context, so the base fixture goes first. The host is then emptied of
    // earlier systems before the new ones are added, and the root is installed after them.
    void SetUp() override {
        ContextGLTest::SetUp();
        m_image = context->createImage(64, 64, 0, img::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_DEFAULT);
        const std::vector<std::uint8_t> white(64 * 64 * 4, 255);
        // A row is 64 pixels of 4 bytes, so the pitch is 256 bytes.
        m_image->blt(0, 0, white.data(), 64 * 4, 0, 64, 64, img::SurfaceFormat::A8B8G8R8);
        m_sheet = new game::SpriteSheet(m_image.get());
        m_sheet->createSprite("square", 0, 0, 60, 60, 0, 0, game::Sprite::ROTATION_NONE);
        // The second image has the same pixels as the first, so a change of sheet shows in the
        // number of draws and not in the picture.
        m_secondImage =
            context->createImage(64, 64, 0, img::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_DEFAULT);
        m_secondImage->blt(0, 0, white.data(), 64 * 4, 0, 64, 64, img::SurfaceFormat::A8B8G8R8);
        m_secondSheet = new game::SpriteSheet(m_secondImage.get());
        m_secondSheet->createSprite("square", 0, 0, 60, 60, 0, 0, game::Sprite::ROTATION_NONE);

        ecs::host::reset();
        ecs::host::detail::setContext(context.get());
        m_layers = new ecs::LayerSystem;
        m_graphics = new ecs::GraphicsSystem;
        ecs::host::addSystem(ecs::LayerSystem::TYPE, m_layers.get());
        ecs::host::addSystem(ecs::GraphicsSystem::TYPE, m_graphics.get());
        m_root = new ecs::Entity("root");
        ecs::host::detail::setRootEntity(m_root.get());
        m_ui = m_root->addChild(new ecs::Entity("ui"));
        m_ui->addComponent(new ecs::Layer(lang::Identifier("ui")));
        m_top = m_root->addChild(new ecs::Entity("top"));
        m_top->addComponent(new ecs::Layer(lang::Identifier("top")));
        const Ptr<ecs::Entity> eye = m_root->addChild(new ecs::Entity("camera"));
        m_camera = new ecs::Camera;
        m_camera->setLayers({lang::Identifier("ui"), lang::Identifier("top")});
        eye->addComponent(m_camera.get());
        ecs::flushEntityEvents();
    }

    // The host and these references let go of the scene and its images first, and the base takes
    // the GL context down last.
    void TearDown() override {
        ecs::host::reset();
        ecs::host::detail::setContext(nullptr);
        m_camera = nullptr;
        m_root = nullptr;
        m_graphics = nullptr;
        m_layers = nullptr;
        m_sheet = nullptr;
        m_image = nullptr;
        m_secondSheet = nullptr;
        m_secondImage = nullptr;
        ContextGLTest::TearDown();
    }

    /// An attached tinted square at (x, y, z), of the first sheet or of the second, on the layer "ui" or
    /// "top".
    ecs::Entity* square(std::uint32_t argb, float x, float y, float z, bool secondSheet = false,
                        bool top = false) {
        // The caller gets a bare pointer while the layer entity keeps the square. A test that
        // detaches it takes a Ptr of its own first.
        const Ptr<ecs::Entity> entity = new ecs::Entity("square");
        math::Transform at;
        at.matrix(0, 3) = x;
        at.matrix(1, 3) = y;
        at.matrix(2, 3) = z;
        entity->setTransform(at);
        auto* sprite = new ecs::Sprite;
        sprite->setAnchor({0, 0});
        sprite->setColor(argb);
        entity->addComponent(sprite);
        sprite->setSprite((secondSheet ? m_secondSheet : m_sheet)->getSprite("square"));
        (top ? m_top : m_ui)->addChild(entity.get());
        ecs::flushEntityEvents();
        return entity.get();
    }

    /// One frame drawn on white.
    void drawFrame() {
        clearFrame();
        gr::Context::RenderScene scene(context.get());
        // Sprites are placed by their world transforms, so these must follow the latest moves
        // before the graphics system draws.
        ecs::Transform::updateWorldTransforms(m_root.get());
        m_graphics->call(ecs::System::UPDATE_RENDER, static_cast<gr::Context*>(context.get()));
    }

    Ptr<gr::Image> m_image;
    Ptr<game::SpriteSheet> m_sheet;
    Ptr<gr::Image> m_secondImage;
    Ptr<game::SpriteSheet> m_secondSheet;
    Ptr<ecs::LayerSystem> m_layers;
    Ptr<ecs::GraphicsSystem> m_graphics;
    Ptr<ecs::Entity> m_root;
    ecs::Entity* m_ui = nullptr;
    ecs::Entity* m_top = nullptr;
    Ptr<ecs::Camera> m_camera;
};

// The squares cover x 40 to 100 (red, z 1), 60 to 120 (green, z 0) and 80 to 140 (blue, z -1). All
// three overlap at x 90, where blue wins although green was attached last, so z decides and not
// the order of attaching.
TEST_F(SpriteGLTest, SpritesOfOneLayerDrawFromTheLargestZDown) {
    square(0xFFFF0000, 40, 40, 1);
    square(0xFF0000FF, 80, 40, -1);
    square(0xFF00FF00, 60, 40, 0);
    // The counter keeps running through the setup, so only its difference over the frame counts.
    const std::uint64_t before = calls(GLFunction::drawArrays);
    drawFrame();
    EXPECT_EQ(calls(GLFunction::drawArrays) - before, 1u) << "one sheet, one shader: one draw";
    EXPECT_EQ(pixel(50, 50), gltest::RED);
    EXPECT_EQ(pixel(70, 50), GREEN) << "z 0 over z 1";
    EXPECT_EQ(pixel(90, 50), BLUE) << "z -1 last";
    // The last pixel covered: 80 + 60 ends the square before x 140, and 40 + 60 before y 100.
    EXPECT_EQ(pixel(139, 99), BLUE);
    EXPECT_EQ(pixel(140, 50), gltest::WHITE);
    EXPECT_EQ(pixel(50, 100), gltest::WHITE);
}

TEST_F(SpriteGLTest, MovingInXOrYKeepsTheDrawListAndAZChangeRebuildsIt) {
    ecs::Entity* moving = square(0xFFFF0000, 40, 40, 0);
    drawFrame();
    // Drawing a frame builds the list and clears the flag, which makes the two checks below tell
    // about the moves alone.
    EXPECT_FALSE(m_camera->needsRebuild());
    math::Transform at = moving->getTransform();
    at.matrix(0, 3) = 200;
    moving->setTransform(at);
    EXPECT_FALSE(m_camera->needsRebuild());
    drawFrame();
    EXPECT_EQ(pixel(210, 50), gltest::RED);
    EXPECT_EQ(pixel(50, 50), gltest::WHITE);
    at.matrix(2, 3) = 2;
    moving->setTransform(at);
    EXPECT_TRUE(m_camera->needsRebuild());
}

// The camera keeps what it draws of each sprite between frames: whatever changes after a frame shows in the
// next one.
TEST_F(SpriteGLTest, WhatChangesAfterAFrameShowsInTheNext) {
    struct Scene {
        ecs::Entity* holder;
        ecs::Entity* entity;
        ecs::Sprite* sprite;
    };
    // Each case starts from a red square over 40 to 100 both ways and names a pixel that tells the
    // change. With the bottom right anchor it covers -20 to 40, so (30, 30) turns red; the clip
    // rectangle ends it at 40 + 30 = 70, so x 80 turns white.
    const struct {
        const char* what;
        std::function<void(const Scene&)> change;
        int x, y;
        Bytes expected;
    } cases[] = {
        {"tint", [](const Scene& scene) { scene.sprite->setColor(0xFF0000FF); }, 50, 50, BLUE},
        {"hidden", [](const Scene& scene) { scene.sprite->setVisible(false); }, 50, 50, gltest::WHITE},
        {"anchor",
         [](const Scene& scene) {
             scene.sprite->setAnchor({game::Anchor::BOTTOM, game::Anchor::RIGHT});
         },
         30, 30, gltest::RED},
        {"clip rectangle", [](const Scene& scene) { scene.sprite->setClipRect(gr::Rect(0, 0, 30, 60)); }, 80,
         50, gltest::WHITE},
        {"no sprite", [](const Scene& scene) { scene.sprite->setSprite(nullptr); }, 50, 50, gltest::WHITE},
        {"no shader", [](const Scene& scene) { scene.sprite->setShaderName(""); }, 50, 50, gltest::WHITE},
        {"corners",
         [](const Scene& scene) {
             // Corners are relative to the sprite's position: x 100 to 110 lands at 140 to 150 and
             // y 0 to 10 at 40 to 50.
             const math::float2 corners[4] = {{100, 0}, {110, 0}, {100, 10}, {110, 10}};
             scene.sprite->setCorners(corners);
         },
         145, 45, gltest::RED},
        {"layout scale",
         [](const Scene& scene) {
             // The width of 60 is stretched to 120, so the square reaches x 160 and covers 130,
             // which lay outside before.
             scene.sprite->arrangeLayout({120, 60}, 1);
         },
         130, 50, gltest::RED},
        {"the holder moved",
         [](const Scene& scene) {
             math::Transform at;
             at.matrix(0, 3) = 100;
             scene.holder->setTransform(at);
         },
         145, 50, gltest::RED},
        {"its transform removed, the holder's placing it",
         [](const Scene& scene) {
             math::Transform at;
             at.matrix(0, 3) = 150;
             scene.holder->setTransform(at);
             // Without its own transform the square sits right at the holder's (150, 0) and covers
             // (155, 5). Had its old offset of 40 been kept, it would start at (190, 40) and miss
             // that pixel.
             scene.entity->removeComponent(scene.entity->transformComponent());
             ecs::flushEntityEvents();
         },
         155, 5, gltest::RED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Ptr<ecs::Entity> holder = m_ui->addChild(new ecs::Entity("holder"));
        // The holder has a transform from the start, so its cases change one that is already
        // there.
        holder->setTransform(math::Transform());
        const Ptr<ecs::Entity> entity = new ecs::Entity("square");
        math::Transform at;
        at.matrix(0, 3) = 40;
        at.matrix(1, 3) = 40;
        entity->setTransform(at);
        auto* sprite = new ecs::Sprite;
        sprite->setAnchor({0, 0});
        sprite->setColor(0xFFFF0000);
        entity->addComponent(sprite);
        sprite->setSprite(m_sheet->getSprite("square"));
        holder->addChild(entity.get());
        ecs::flushEntityEvents();
        drawFrame();
        // The first frame must have drawn the square, or a case expecting white could pass without
        // any change taking effect.
        ASSERT_EQ(pixel(50, 50), gltest::RED);

        c.change({holder.get(), entity.get(), sprite});
        drawFrame();
        EXPECT_EQ(pixel(c.x, c.y), c.expected);
        holder->detachFromParent();
        ecs::flushEntityEvents();
    }
}

// The viewport begins at (100, 100), but sprite positions stay those of the scene: the square
// covers x 150 to 210 and y 200 to 260. If the viewport's origin were added it would start at
// (250, 300) and (155, 205) would be white.
TEST_F(SpriteGLTest, AViewportAwayFromTheOriginDrawsTheSpriteWhereTheSceneSaysIt) {
    square(0xFFFF0000, 150, 200, 0);
    clearFrame();
    {
        gr::Context::RenderScene scene(context.get());
        // The viewport is set inside the scene and before the camera draws, which is why
        // drawFrame() is not used here.
        context->setViewport(gr::Rect(100, 100, 300, 400));
        ecs::Transform::updateWorldTransforms(m_root.get());
        m_graphics->call(ecs::System::UPDATE_RENDER, static_cast<gr::Context*>(context.get()));
    }
    EXPECT_EQ(pixel(155, 205), gltest::RED);
    EXPECT_EQ(pixel(205, 255), gltest::RED);
    EXPECT_EQ(pixel(145, 205), gltest::WHITE);
    EXPECT_EQ(pixel(215, 205), gltest::WHITE);
}

// All squares have z 0 and must be drawn in the order of attaching, or the alternating sheets
// would not need 4 draws. A new layer with the same sheet costs none: two layers of one sheet
// still take 1.
TEST_F(SpriteGLTest, AFrameDrawsOncePerChangeOfSheetOrLayer) {
    const struct {
        const char* name;
        std::vector<bool> secondSheet; // per sprite, in drawing order
        std::vector<bool> top;
        std::uint64_t draws;
    } cases[] = {
        {"one sheet", {false, false, false, false}, {false, false, false, false}, 1},
        {"sheets in runs", {false, false, true, true}, {false, false, false, false}, 2},
        {"sheets alternating", {false, true, false, true}, {false, false, false, false}, 4},
        {"one sheet on two layers", {false, false, false, false}, {false, false, true, true}, 1},
        {"a sheet per layer", {false, false, true, true}, {false, false, true, true}, 2},
    };
    for (const auto& c : cases) {
        // These references keep the squares alive while they are detached from their layer.
        std::vector<Ptr<ecs::Entity>> shown;
        for (std::size_t i = 0; i < c.secondSheet.size(); ++i) {
            shown.emplace_back(
                square(0xFFFF0000, 10.0f * static_cast<float>(i), 40, 0, c.secondSheet[i], c.top[i]));
        }
        const std::uint64_t before = calls(GLFunction::drawArrays);
        drawFrame();
        EXPECT_EQ(calls(GLFunction::drawArrays) - before, c.draws) << c.name;
        for (const Ptr<ecs::Entity>& entity : shown) {
            entity->detachFromParent();
        }
        ecs::flushEntityEvents();
    }
}

// The first frame of each measurement may rebuild the draw list and grow buffers, so only the
// second is counted. The result is compared between 1 and 41 sprites: what a frame allocates must
// not grow with their number.
TEST_F(SpriteGLTest, SpritesAllocateNothingPerFrame) {
    const auto allocationsOfAFrame = [this] {
        drawFrame();
        const std::size_t before = test::allocationCount();
        drawFrame();
        return test::allocationCount() - before;
    };
    square(0xFFFF0000, 40, 40, 0);
    const std::size_t one = allocationsOfAFrame();
    for (int i = 0; i < 40; ++i) {
        square(0xFF00FF00, static_cast<float>(5 * i), 100, 0);
    }
    EXPECT_EQ(allocationsOfAFrame(), one);
}

// Only alpha 0 is left out: the square with alpha 1 still counts as the one quad drawn.
TEST_F(SpriteGLTest, AFullyTransparentTintDrawsNothing) {
    square(0x00FF0000, 40, 40, 0);
    square(0x01FF0000, 120, 40, 0);
    drawFrame();
    EXPECT_EQ(context->statistics()[gr::Context::Statistics::IMAGE_QUADS], 1);
    EXPECT_EQ(pixel(50, 50), gltest::WHITE);
}

// Drawn without blending, an opaque quad writes the pixels blending would: the tint over the white texels.
TEST_F(SpriteGLTest, LargeOpaqueQuadsOfOpaqueTexelsAreDrawnWithoutBlending) {
    const auto sheetOf = [this](const std::vector<std::uint8_t>& texels) {
        const Ptr<gr::Image> image =
            context->createImage(300, 300, 0, img::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_DEFAULT);
        image->blt(0, 0, texels.data(), 300 * 4, 0, 300, 300, img::SurfaceFormat::A8B8G8R8);
        const Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image.get());
        // "square" starts at the image's edge, so filtering between texels can read past it.
        // "inner" keeps 2 texels of distance, and its neighbours are opaque texels of the same
        // image.
        sheet->createSprite("square", 0, 0, 290, 290, 0, 0, game::Sprite::ROTATION_NONE);
        sheet->createSprite("inner", 2, 2, 286, 286, 0, 0, game::Sprite::ROTATION_NONE);
        sheet->createSprite("small", 0, 0, 60, 60, 0, 0, game::Sprite::ROTATION_NONE);
        return sheet;
    };
    std::vector<std::uint8_t> texels(300 * 300 * 4, 255);
    const Ptr<game::SpriteSheet> white = sheetOf(texels);
    // This is the alpha byte of texel (10, 10): (10 x 300 + 10) x 4 + 3 = 12043. One transparent
    // texel is enough to bring blending back.
    texels[(10 * 300 + 10) * 4 + 3] = 0;
    const Ptr<game::SpriteSheet> holed = sheetOf(texels);
    // The shader tells which way was chosen: "ptc-opaque" needs an opaque tint, opaque texels
    // wherever filtering reads, and enough area. The small sprite has 60 x 60 = 3600 pixels
    // against 290 x 290 = 84100 for the large one.
    const struct {
        const char* name;
        std::uint32_t tint;
        float x;
        float scale;
        game::Sprite* sprite;
        const char* shader;
    } cases[] = {
        {"one to one on whole pixels", 0xFF00FF00, 20, 1, white->getSprite("square"), "ptc-opaque"},
        {"translucent tint", 0x8000FF00, 20, 1, white->getSprite("square"), "ptc"},
        {"half a pixel off: filtering reads past the image's edge", 0xFF00FF00, 20.5f, 1,
         white->getSprite("square"), "ptc"},
        {"enlarged, opaque texels around", 0xFF00FF00, 20.5f, 1.01f, white->getSprite("inner"), "ptc-opaque"},
        {"too small to pay for a draw of its own", 0xFF00FF00, 20, 1, white->getSprite("small"), "ptc"},
        {"a transparent texel", 0xFF00FF00, 20, 1, holed->getSprite("square"), "ptc"},
    };
    for (const auto& c : cases) {
        const Ptr<ecs::Entity> entity = new ecs::Entity("square");
        math::Transform at;
        at.matrix(0, 0) = at.matrix(1, 1) = c.scale;
        at.matrix(0, 3) = c.x;
        at.matrix(1, 3) = 40;
        entity->setTransform(at);
        const Ptr<ecs::Sprite> sprite = new ecs::Sprite;
        sprite->setAnchor({0, 0});
        sprite->setColor(c.tint);
        entity->addComponent(sprite.get());
        sprite->setSprite(c.sprite);
        m_ui->addChild(entity.get());
        ecs::flushEntityEvents();

        // The red background makes a missing quad visible, as the check below expects green.
        clearFrame(0xFFFF0000);
        gr::Context::RenderScene scene(context.get());
        ecs::Transform::updateWorldTransforms(m_root.get());
        // The sprite is rendered directly, so its quad is still waiting in the batcher and the
        // shader can be read before flush() draws it.
        sprite->render(*context, entity->getWorldTransform());
        ASSERT_NE(context->batcher()->getShader(), nullptr) << c.name;
        EXPECT_EQ(context->batcher()->getShader()->name(), c.shader) << c.name;
        context->flush();
        // A translucent tint mixes with the red background, so only opaque ones must give pure
        // green. Pixel (70, 70) lies inside even the small sprite, which covers x 20 to 80 and y
        // 40 to 100.
        if (c.tint >> 24 == 0xFF) {
            EXPECT_EQ(pixel(70, 70), GREEN) << c.name;
        }
        entity->detachFromParent();
        ecs::flushEntityEvents();
    }
}

} // namespace
