// Scene sprites per frame through the graphics system (one camera, one layer) on the headless GL host,
// against the same 16 x 16 tinted quads (clip-space corners, texture coordinates and colours, with the
// sprites' shader "ptc") handed straight to the render context's 2D batcher (the peer), at 100, 1000 and
// 10000 quads. Each benchmark reports the GL draw calls of a frame as "draws".
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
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
#include <gr/RenderBatcher.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Context.h>
#include <lang/Ptr.h>
#include <math/float2.h>
#include <math/float3.h>
#include <math/float4.h>
#include <string>
#include <support/HeadlessScreen.h>
#include <vector>

namespace {

using gr::gles2::GLFunction;
using bench::HeadlessScreen;

// Both benchmarks place their quads with quadX and quadY, which keeps their scenes comparable. The
// result is a whole number from 0 to 303; i = 50 gives 350 % 304 = 46.
float quadX(int i) {
    return static_cast<float>((i * 7) % 304);
}
// Ranges from 0 to 463; i = 50 gives 650 % 464 = 186. An x, y pair comes back after 8816 quads, so
// only the 10000 run puts some quads exactly on earlier ones.
float quadY(int i) {
    return static_cast<float>((i * 13) % 464);
}

void BM_QuadsThroughBatcher(benchmark::State& state) {
    HeadlessScreen screen;
    gr::gles2::GL_Context* context = screen.context.get();
    gr::Image* sheet = screen.image.get();
    const lang::Ptr<gr::Shader> shader = context->createShader(context->shaderPath() + "/ptc", 0);
    // Corners go left to right, then top to bottom, in the same order as positions below;
    // reordering one array alone would distort the image. Each quad samples a sixteenth of the
    // sheet in both directions.
    const math::float2 uvs[4] = {{0, 0}, {1 / 16.0f, 0}, {0, 1 / 16.0f}, {1 / 16.0f, 1 / 16.0f}};
    const math::float4 white(255, 255, 255, 255);
    const math::float4 colors[4] = {white, white, white, white};
    const int quads = static_cast<int>(state.range(0));
    const auto frame = [&] {
        {
            gr::Context::RenderScene scene(context);
            const gr::Rect& viewport = context->viewport();
            for (int i = 0; i < quads; ++i) {
                const float x = quadX(i);
                const float y = quadY(i);
                const math::float3 positions[4] = {
                    gr::RenderState2D::pixelToClip(x, y, 0.5f, viewport),
                    gr::RenderState2D::pixelToClip(x + 16, y, 0.5f, viewport),
                    gr::RenderState2D::pixelToClip(x, y + 16, 0.5f, viewport),
                    gr::RenderState2D::pixelToClip(x + 16, y + 16, 0.5f, viewport)};
                context->batcher()->render(gr::RenderBatcher::TYPE_IMAGE, shader.get(), positions, uvs,
                                           colors, sheet);
            }
        }
        screen.show();
    };
    // One frame runs before the counter is read, so calls made only on first use stay out of both
    // the timing and "draws".
    frame();
    const std::uint64_t before = gr::gles2::gl().calls(GLFunction::drawArrays);
    for (auto _ : state)
        frame();
    // The counter is a running total, hence the difference: 300 further calls over 100 iterations
    // would report 3.
    state.counters["draws"] = static_cast<double>(gr::gles2::gl().calls(GLFunction::drawArrays) - before) /
                              static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * quads);
}
BENCHMARK(BM_QuadsThroughBatcher)->Arg(100)->Arg(1000)->Arg(10000);

void BM_SpritesThroughGraphicsSystem(benchmark::State& state) {
    HeadlessScreen screen;
    gr::gles2::GL_Context* context = screen.context.get();
    lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(screen.image.get());
    game::Sprite* art = sheet->createSprite("p", 0, 0, 16, 16, 0, 0, game::Sprite::ROTATION_NONE);

    // The host is global state, and the benchmark library may call this function several times per
    // size with different iteration counts, so each call resets the host and builds its own scene.
    ecs::host::reset();
    ecs::host::detail::setContext(context);
    lang::Ptr<ecs::LayerSystem> layers = new ecs::LayerSystem;
    lang::Ptr<ecs::GraphicsSystem> graphics = new ecs::GraphicsSystem;
    ecs::host::addSystem(ecs::LayerSystem::TYPE, layers.get());
    ecs::host::addSystem(ecs::GraphicsSystem::TYPE, graphics.get());
    lang::Ptr<ecs::Entity> root = new ecs::Entity("root");
    ecs::Entity* ui = root->addChild(new ecs::Entity("ui"));
    // This identifier must equal the one given to the camera's setLayers, which ties the camera to
    // the sprites under this entity.
    ui->addComponent(new ecs::Layer(lang::Identifier("ui")));
    auto* camera = new ecs::Camera;
    camera->setLayers({lang::Identifier("ui")});
    root->addChild(new ecs::Entity("camera"))->addComponent(camera);
    const int quads = static_cast<int>(state.range(0));
    for (int i = 0; i < quads; ++i) {
        lang::Ptr<ecs::Entity> entity = new ecs::Entity;
        math::Transform at;
        at.setTranslation({quadX(i), quadY(i)});
        entity->setTransform(at);
        auto* sprite = new ecs::Sprite;
        sprite->setAnchor({0, 0});
        sprite->setSprite(art);
        entity->addComponent(sprite);
        // The local pointer drops its reference at the end of the pass; from then on the entity
        // lives through its parent.
        ui->addChild(entity.get());
    }
    ecs::host::detail::setRootEntity(root.get());
    // Handles the events queued while the tree was built, before the first frame is drawn.
    ecs::flushEntityEvents();

    const auto frame = [&] {
        {
            gr::Context::RenderScene scene(context);
            // World transforms are refreshed before drawing, on each frame although nothing moves,
            // so their cost is part of the measured time.
            ecs::Transform::updateWorldTransforms(root.get());
            graphics->call(ecs::System::UPDATE_RENDER, static_cast<gr::Context*>(context));
        }
        screen.show();
    };
    frame();
    const std::uint64_t before = gr::gles2::gl().calls(GLFunction::drawArrays);
    for (auto _ : state)
        frame();
    state.counters["draws"] = static_cast<double>(gr::gles2::gl().calls(GLFunction::drawArrays) - before) /
                              static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * quads);
    // Undoes the global setup while the screen, systems and tree are still alive: they are locals
    // that go away on return, and the host must not keep a pointer to a destroyed context.
    ecs::host::reset();
    ecs::host::detail::setContext(nullptr);
}
BENCHMARK(BM_SpritesThroughGraphicsSystem)->Arg(100)->Arg(1000)->Arg(10000);

} // namespace
