// Scene sprites per frame through the graphics system (one camera, one layer) on the headless GL host,
// against the same 16 x 16 quads sent straight through the render context's 2D batcher (the peer), at
// 500, 2000 and 8000 quads. Each benchmark reports the GL draw calls of a frame as "draws".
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
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Context.h>
#include <lang/Ptr.h>
#include <string>
#include <support/HeadlessScreen.h>
#include <vector>

namespace {

using gr::gles2::GLFunction;
using bench::HeadlessScreen;

float quadX(int i) {
    return static_cast<float>((i * 7) % 304);
}
float quadY(int i) {
    return static_cast<float>((i * 13) % 464);
}

void BM_QuadsThroughBatcher(benchmark::State& state) {
    HeadlessScreen screen;
    gr::gles2::GL_Context* context = screen.context.get();
    gr::Image* sheet = screen.image.get();
    const int quads = static_cast<int>(state.range(0));
    const auto frame = [&] {
        {
            gr::Context::RenderScene scene(context);
            for (int i = 0; i < quads; ++i)
                sheet->draw(context, quadX(i), quadY(i), 0, 0, 16, 16, 16.0f, 16.0f);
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
}
BENCHMARK(BM_QuadsThroughBatcher)->Arg(500)->Arg(2000)->Arg(8000);

void BM_SpritesThroughGraphicsSystem(benchmark::State& state) {
    HeadlessScreen screen;
    gr::gles2::GL_Context* context = screen.context.get();
    lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(screen.image.get());
    game::Sprite* art = sheet->createSprite("p", 0, 0, 16, 16, 0, 0, game::Sprite::ROTATION_NONE);

    ecs::host::reset();
    ecs::host::detail::setContext(context);
    lang::Ptr<ecs::LayerSystem> layers = new ecs::LayerSystem;
    lang::Ptr<ecs::GraphicsSystem> graphics = new ecs::GraphicsSystem;
    ecs::host::addSystem(ecs::LayerSystem::TYPE, layers.get());
    ecs::host::addSystem(ecs::GraphicsSystem::TYPE, graphics.get());
    lang::Ptr<ecs::Entity> root = new ecs::Entity("root");
    ecs::Entity* ui = root->addChild(new ecs::Entity("ui"));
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
        ui->addChild(entity.get());
    }
    ecs::host::detail::setRootEntity(root.get());
    ecs::flushEntityEvents();

    const auto frame = [&] {
        {
            gr::Context::RenderScene scene(context);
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
    ecs::host::reset();
    ecs::host::detail::setContext(nullptr);
}
BENCHMARK(BM_SpritesThroughGraphicsSystem)->Arg(500)->Arg(2000)->Arg(8000);

} // namespace
