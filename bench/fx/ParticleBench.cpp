// Particle effects per frame: simulation step plus vertex build of 10 emitters x 500 particles, against
// the same 5000 quads drawn as sprites through the render context's 2D batcher on the headless GL host
// (the peer). Three further sizes (1k, 10k, 100k particles) show that the particle cost grows linearly.
// BM_ParticlesUpdateAndBuild covers the CPU work only; BM_ParticleEffectDrawn runs the component's update
// and render through the context's device on the same host, GL submission included, as the peer does.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <fx/ParticleEffect.h>
#include <fx/ParticleEffectImp.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Context.h>
#include <lang/Ptr.h>
#include <memory>
#include <string>
#include <support/HeadlessScreen.h>
#include <vector>

namespace {

using bench::HeadlessScreen;

math::Domain range(float a, float b) {
    math::Domain d;
    d.setRange(a, b);
    return d;
}

/// An effect whose emitters are kept full: particles live forever, so every frame moves all of them.
struct Effect {
    fx::ParticleSettings settings;
    fx::ParticleEffectImp imp;
    lang::Ptr<game::Sprite> sprite =
        new game::Sprite(nullptr, "p", 0, 0, 16, 16, 8, 8, game::Sprite::ROTATION_NONE);
    std::vector<fx::VertexPTC> vertices;

    Effect(int emitters, int perEmitter) {
        settings.emitterAmount.set(math::Domain::constant(static_cast<float>(emitters)));
        settings.emissionMaxParticles.set(math::Domain::constant(static_cast<float>(perEmitter)));
        settings.emissionRate.set(math::Domain::constant(1e9f));
        settings.particleStartVelocity.set(range(10, 40));
        settings.particleSpriteStartRotationSpeed.set(math::Domain::constant(90));
        settings.particleEndSize.set(math::Domain::constant(2));
        settings.particleGravity.set(math::Domain::constant(5));
        settings.spriteFrameRate.set(math::Domain::constant(10));
        imp.sprites.push_back(sprite);
        imp.reset(settings);
        imp.update(settings, 1.0f / 60); // fills every emitter
    }

    void frame() {
        imp.update(settings, 1.0f / 60);
        for (const fx::EmitterData& e : imp.emitters) {
            vertices.clear();
            imp.buildVertices(e, math::Transform(), gr::Rect(320, 480), vertices);
            benchmark::DoNotOptimize(vertices.data());
        }
    }
};

void BM_ParticlesUpdateAndBuild(benchmark::State& state) {
    const int emitters = static_cast<int>(state.range(0));
    const int perEmitter = static_cast<int>(state.range(1));
    Effect effect(emitters, perEmitter);
    for (auto _ : state)
        effect.frame();
    state.SetItemsProcessed(state.iterations() * emitters * perEmitter);
}
BENCHMARK(BM_ParticlesUpdateAndBuild)->Args({10, 500})->Args({1, 1000})->Args({10, 1000})->Args({100, 1000});

void BM_SpritesThroughBatcher(benchmark::State& state) {
    HeadlessScreen screen;
    gr::gles2::GL_Context* context = screen.context.get();
    gr::Image* sheet = screen.image.get();
    const int quads = static_cast<int>(state.range(0));
    const auto frame = [&] {
        for (int i = 0; i < quads; ++i)
            sheet->draw(context, static_cast<float>((i * 7) % 304), static_cast<float>((i * 13) % 464), 0, 0,
                        16, 16, 16.0f, 16.0f);
        screen.show();
    };
    frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * quads);
}
BENCHMARK(BM_SpritesThroughBatcher)->Arg(5000);

void BM_ParticleEffectDrawn(benchmark::State& state) {
    HeadlessScreen screen;
    gr::gles2::GL_Context* context = screen.context.get();
    gr::Image* image = screen.image.get();
    lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image);
    game::Sprite* sprite = sheet->createSprite("p", 0, 0, 16, 16, 8, 8, game::Sprite::ROTATION_NONE);

    ecs::host::reset();
    ecs::host::detail::setContext(context);
    lang::Ptr<fx::ParticleEffect> effect = new fx::ParticleEffect;
    {
        lang::Ptr<ecs::Entity> root = new ecs::Entity("root");
        root->addComponent(effect.get());
        ecs::host::detail::setRootEntity(root.get());
    }
    fx::ParticleEffect::Settings& settings = effect->settings();
    const int emitters = static_cast<int>(state.range(0));
    const int perEmitter = static_cast<int>(state.range(1));
    settings.emitterAmount.set(math::Domain::constant(static_cast<float>(emitters)));
    settings.emissionMaxParticles.set(math::Domain::constant(static_cast<float>(perEmitter)));
    settings.emissionRate.set(math::Domain::constant(1e9f));
    settings.particleStartPosition.set([] {
        math::Domain d; // spread over the screen as the peer's quads are
        d.setBox2D({8, 8}, {312, 472});
        return d;
    }());
    settings.particleStartVelocity.set(range(10, 40));
    settings.particleSpriteStartRotationSpeed.set(math::Domain::constant(90));
    // 16 x 16 pixel quads, as the peer draws.
    effect->state().sprites.push_back(sprite);
    effect->state().texture = image->getTexture();
    effect->reset();
    effect->update(1.0f / 60);

    const auto frame = [&] {
        effect->update(1.0f / 60);
        {
            gr::Context::RenderScene scene(context);
            effect->render(*context, math::Transform());
        }
        screen.show();
    };
    frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * emitters * perEmitter);
    ecs::host::reset();
    ecs::host::detail::setContext(nullptr);
    effect = nullptr;
    sheet = nullptr;
}
BENCHMARK(BM_ParticleEffectDrawn)->Args({10, 500});

} // namespace
