// One steady frame of the main screen (the 13 karts with their badges, the HUD, the entry animation's
// sprites) on the headless screen, beside an empty scene's frame and beside drawing the same sprites
// straight through the context's 2D batcher. Each frame ends with glFinish, so that the software
// rasteriser's work is counted in every variant alike.

#include "HeadlessAppScene.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <core/GameApp.h>
#include <core/Singleton.h>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/Sprite.h>
#include <framework/App.h>
#include <game/Anchor.h>
#include <game/Sprite.h>
#include <gr/RenderState2D.h>
#include <lang/Ptr.h>
#include <math/Transform.h>
#include <memory>
#include <screens/MainState.h>
#include <vector>

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr int BOTH = framework::App::FLAG_UPDATE | framework::App::FLAG_DRAW;

/// An application on the main screen with every kart scanned, past its entry animation and HUD slide.
std::unique_ptr<GameApp> mainScreenApp() {
    auto app = std::make_unique<GameApp>(nullptr, appbench::headlessAppScene().context.get());
    app->createEcsRoot();
    app->setTutorialDisplayed(true);
    for (const std::string& kart : app->getKartIds()) {
        app->addScannedCar(kart);
    }
    for (int frame = 0; frame < 240; ++frame) {
        app->update(FRAME, appbench::headlessAppScene().context.get(), BOTH);
    }
    return app;
}

void BM_MainScreenFrame(benchmark::State& state) {
    std::unique_ptr<GameApp> app = mainScreenApp();
    if (!Singleton<MainState>::m_instance) {
        state.SkipWithError("the main screen did not open");
        return;
    }
    gr::Context* context = appbench::headlessAppScene().context.get();
    for (auto _ : state) {
        app->update(FRAME, context, BOTH);
        glFinish();
    }
}
BENCHMARK(BM_MainScreenFrame)->Unit(benchmark::kMicrosecond);

void BM_EmptySceneFrame(benchmark::State& state) {
    auto app = std::make_unique<GameApp>(nullptr, appbench::headlessAppScene().context.get());
    app->createEcsRoot();
    gr::Context* context = appbench::headlessAppScene().context.get();
    for (auto _ : state) {
        app->update(FRAME, context, framework::App::FLAG_DRAW); // no screen is ever built
        glFinish();
    }
}
BENCHMARK(BM_EmptySceneFrame)->Unit(benchmark::kMicrosecond);

/// A sprite the main screen draws, where it draws it.
struct PlacedSprite {
    lang::Ptr<game::Sprite> sprite;
    math::float2 position;
    math::float2 scale;
    game::Anchor anchor;
};

void collectSprites(ecs::Entity* entity, std::vector<PlacedSprite>& out) {
    for (const lang::Ptr<ecs::Component>& component : entity->components()) {
        auto* sprite = dynamic_cast<ecs::Sprite*>(component.get());
        if (sprite && sprite->getSprite() && sprite->visible()) {
            const math::Transform& world = entity->getWorldTransform();
            out.push_back({sprite->getSprite(), world.getTranslation(),
                           math::float2(world.matrix(0, 0) * sprite->layoutScale().x,
                                        world.matrix(1, 1) * sprite->layoutScale().y),
                           sprite->anchor()});
        }
    }
    for (ecs::Entity* child = entity->firstChild(); child; child = child->nextSibling()) {
        collectSprites(child, out);
    }
}

void BM_SameSpritesThroughTheBatcher(benchmark::State& state) {
    std::unique_ptr<GameApp> app = mainScreenApp();
    std::vector<PlacedSprite> sprites;
    collectSprites(ecs::host::getEntityRoot(), sprites);
    gr::Context* context = appbench::headlessAppScene().context.get();
    const auto drawFrame = [&] {
        {
            gr::Context::RenderScene frame(context);
            context->clear(0xFFFFFFFF, true, true, true);
        }
        context->setRenderState2D(gr::RenderState2D());
        for (const PlacedSprite& placed : sprites) {
            placed.sprite->drawScaled(context, placed.position.x, placed.position.y, placed.scale.x, placed.scale.y,
                                      placed.anchor);
        }
        context->present();
        glFinish();
    };
    drawFrame(); // the first frame after the scene's own frames sets up the batcher's state
    for (auto _ : state) {
        drawFrame();
    }
    state.counters["sprites"] = static_cast<double>(sprites.size());
}
BENCHMARK(BM_SameSpritesThroughTheBatcher)->Unit(benchmark::kMicrosecond);

} // namespace
