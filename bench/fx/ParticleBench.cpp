// Particle effects per frame: simulation step plus vertex build of 10 emitters x 500 particles, against
// the same 5000 quads drawn as sprites through the render context's 2D batcher on the headless GL host
// (the peer). Three further sizes (1k, 10k, 100k particles) show that the particle cost grows linearly.
// The particle figures cover the CPU work only (the upload and draw are the device's); the peer includes
// its GL submission.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fx/ParticleEffectImp.h>
#include <game/Sprite.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <io/DirectoryRoots.h>
#include <lang/Ptr.h>
#include <memory>
#include <string>
#include <vector>

namespace {

void present() {}

std::string sourceRoot() {
    std::string file = __FILE__;
    for (int i = 0; i < 3; ++i)
        file = file.substr(0, file.find_last_of('/'));
    return file + "/";
}

math::Domain constant(float c) {
    math::Domain d;
    d.setConstant(c);
    return d;
}

math::Domain range(float a, float b) {
    math::Domain d;
    d.setRange(a, b);
    return d;
}

/// An effect whose emitters are kept full: particles live forever, so every frame moves all of them.
struct Effect {
    fx::ParticleSettings settings;
    fx::ParticleEffectImp imp;
    game::Sprite sprite{nullptr, "p", 0, 0, 16, 16, 8, 8, game::Sprite::ROTATION_NONE};
    std::vector<fx::VertexPTC> vertices;

    Effect(int emitters, int perEmitter) {
        settings.emitterAmount.set(constant(static_cast<float>(emitters)));
        settings.emissionMaxParticles.set(constant(static_cast<float>(perEmitter)));
        settings.emissionRate.set(constant(1e9f));
        settings.particleStartVelocity.set(range(10, 40));
        settings.particleSpriteStartRotationSpeed.set(constant(90));
        settings.particleEndSize.set(constant(2));
        settings.particleGravity.set(constant(5));
        settings.spriteFrameRate.set(constant(10));
        imp.sprites.push_back(&sprite);
        imp.reset(settings);
        imp.update(settings, 1.0f / 60); // fills every emitter
    }

    void frame() {
        imp.update(settings, 1.0f / 60);
        for (const fx::EmitterData& e : imp.emitters) {
            vertices.clear();
            imp.buildVertices(e, math::Transform(), 320, 480, vertices);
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
    ::setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    gr::gles2::HeadlessGLHost host(320, 480);
    io::detail::setBundlePath(sourceRoot());
    lang::Ptr<gr::gles2::GL_Context> context =
        gr::gles2::GL_createContext(320, 480, gr::Context::ORIENTATION_0, &present);
    context->setShaderPath("data/shaders/gles2");
    lang::Ptr<gr::Image> sheet =
        context->createImage(256, 256, 0, img::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_DEFAULT);
    std::vector<std::uint8_t> pixels(256 * 256 * 4, 200);
    sheet->blt(0, 0, pixels.data(), 256 * 4, 0, 256, 256, img::SurfaceFormat::A8B8G8R8);
    const int quads = static_cast<int>(state.range(0));
    const auto frame = [&] {
        for (int i = 0; i < quads; ++i)
            sheet->draw(context.get(), static_cast<float>((i * 7) % 304), static_cast<float>((i * 13) % 464),
                        0, 0, 16, 16, 16.0f, 16.0f);
        context->present();
        gr::gles2::gl().finish();
    };
    frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * quads);
    sheet = nullptr;
    context = nullptr;
}
BENCHMARK(BM_SpritesThroughBatcher)->Arg(5000);

} // namespace
