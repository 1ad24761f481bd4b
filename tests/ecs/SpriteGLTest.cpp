#include "gr/gl/ContextGLTest.h"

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

const Bytes GREEN{0, 255, 0, 255};
const Bytes BLUE{0, 0, 255, 255};

/// Sprites on the layer "ui" of a scene drawn by its graphics system through one camera, over the headless
/// GL context; each shows a white 60 x 60 sprite from its top-left corner, tinted.
class SpriteGLTest : public gltest::ContextGLTest {
protected:
    void SetUp() override {
        ContextGLTest::SetUp();
        m_image = context->createImage(64, 64, 0, img::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_DEFAULT);
        const std::vector<std::uint8_t> white(64 * 64 * 4, 255);
        m_image->blt(0, 0, white.data(), 64 * 4, 0, 64, 64, img::SurfaceFormat::A8B8G8R8);
        m_sheet = new game::SpriteSheet(m_image.get());
        m_sheet->createSprite("square", 0, 0, 60, 60, 0, 0, game::Sprite::ROTATION_NONE);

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
        const Ptr<ecs::Entity> eye = m_root->addChild(new ecs::Entity("camera"));
        m_camera = new ecs::Camera;
        m_camera->setLayers({lang::Identifier("ui")});
        eye->addComponent(m_camera.get());
        ecs::flushEntityEvents();
    }

    void TearDown() override {
        ecs::host::reset();
        ecs::host::detail::setContext(nullptr);
        m_camera = nullptr;
        m_root = nullptr;
        m_graphics = nullptr;
        m_layers = nullptr;
        m_sheet = nullptr;
        m_image = nullptr;
        ContextGLTest::TearDown();
    }

    /// An attached tinted square at (x, y, z).
    ecs::Entity* square(std::uint32_t argb, float x, float y, float z) {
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
        sprite->setSprite(m_sheet->getSprite("square"));
        m_ui->addChild(entity.get());
        ecs::flushEntityEvents();
        return entity.get();
    }

    /// One frame drawn on white.
    void drawFrame() {
        clearFrame();
        gr::Context::RenderScene scene(context.get());
        ecs::Transform::updateWorldTransforms(m_root.get());
        m_graphics->call(ecs::System::UPDATE_RENDER, static_cast<gr::Context*>(context.get()));
    }

    Ptr<gr::Image> m_image;
    Ptr<game::SpriteSheet> m_sheet;
    Ptr<ecs::LayerSystem> m_layers;
    Ptr<ecs::GraphicsSystem> m_graphics;
    Ptr<ecs::Entity> m_root;
    ecs::Entity* m_ui = nullptr;
    Ptr<ecs::Camera> m_camera;
};

TEST_F(SpriteGLTest, SpritesOfOneLayerDrawFromTheLargestZDown) {
    square(0xFFFF0000, 40, 40, 1);
    square(0xFF0000FF, 80, 40, -1);
    square(0xFF00FF00, 60, 40, 0);
    const std::uint64_t before = calls(GLFunction::drawArrays);
    drawFrame();
    EXPECT_EQ(calls(GLFunction::drawArrays) - before, 3u);
    EXPECT_EQ(pixel(50, 50), gltest::RED);
    EXPECT_EQ(pixel(70, 50), GREEN) << "z 0 over z 1";
    EXPECT_EQ(pixel(90, 50), BLUE) << "z -1 last";
    EXPECT_EQ(pixel(139, 99), BLUE);
    EXPECT_EQ(pixel(140, 50), gltest::WHITE);
    EXPECT_EQ(pixel(50, 100), gltest::WHITE);
}

TEST_F(SpriteGLTest, MovingInXOrYKeepsTheDrawListAndAZChangeRebuildsIt) {
    ecs::Entity* moving = square(0xFFFF0000, 40, 40, 0);
    drawFrame();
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

TEST_F(SpriteGLTest, AViewportAwayFromTheOriginDrawsTheSpriteWhereTheSceneSaysIt) {
    square(0xFFFF0000, 150, 200, 0);
    clearFrame();
    {
        gr::Context::RenderScene scene(context.get());
        context->setViewport(gr::Rect(100, 100, 300, 400));
        ecs::Transform::updateWorldTransforms(m_root.get());
        m_graphics->call(ecs::System::UPDATE_RENDER, static_cast<gr::Context*>(context.get()));
    }
    EXPECT_EQ(pixel(155, 205), gltest::RED);
    EXPECT_EQ(pixel(205, 255), gltest::RED);
    EXPECT_EQ(pixel(145, 205), gltest::WHITE);
    EXPECT_EQ(pixel(215, 205), gltest::WHITE);
}

} // namespace
