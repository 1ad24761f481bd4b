// One steady frame of the main screen (the 13 karts with their badges, the HUD with its labels and panels,
// the entry animation's sprites) on the headless screen, against its peer: an empty scene's frame plus the
// same drawables straight through the context's 2D batcher (the quads the sprites and nine-slice panels
// render, the labels' lines through their fonts). Each frame ends with glFinish, so that the software
// rasteriser's work is counted in every variant alike; the CPU times are the whole process's, the
// rasteriser's threads included. The main-screen frame reports its GL draw calls as "draws".

#include "HeadlessAppScene.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <core/GameApp.h>
#include <core/Singleton.h>
#include <ecs/Camera.h>
#include <ecs/CameraManager.h>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/Sprite.h>
#include <ecs/ui/Label.h>
#include <ecs/ui/StretchBox.h>
#include <framework/App.h>
#include <game/Anchor.h>
#include <game/IFont.h>
#include <game/Sprite.h>
#include <game/WrapLines.h>
#include <gr/RenderBatcher.h>
#include <gr/RenderState2D.h>
#include <gr/gles2/GLTable.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/Transform.h>
#include <memory>
#include <screens/MainState.h>
#include <string>
#include <vector>

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr int BOTH = framework::App::FLAG_UPDATE | framework::App::FLAG_DRAW;
/// Frames per run of each variant: a fixed count, so that one frame that a busy machine stalls for a second
/// does not become the whole run.
constexpr int FRAMES = 200;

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
    // The rasteriser runs behind the frames above: left unfinished, their drawing would land in the first
    // timed frame (over half a second of it).
    glFinish();
    return app;
}

void BM_MainScreenFrame(benchmark::State& state) {
    std::unique_ptr<GameApp> app = mainScreenApp();
    if (!Singleton<MainState>::m_instance) {
        state.SkipWithError("the main screen did not open");
        return;
    }
    gr::Context* context = appbench::headlessAppScene().context.get();
    const std::uint64_t before = gr::gles2::gl().calls(gr::gles2::GLFunction::drawArrays);
    for (auto _ : state) {
        app->update(FRAME, context, BOTH);
        glFinish();
    }
    state.counters["draws"] =
        static_cast<double>(gr::gles2::gl().calls(gr::gles2::GLFunction::drawArrays) - before) /
        static_cast<double>(state.iterations());
}
BENCHMARK(BM_MainScreenFrame)->MeasureProcessCPUTime()->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);

void BM_EmptySceneFrame(benchmark::State& state) {
    auto app = std::make_unique<GameApp>(nullptr, appbench::headlessAppScene().context.get());
    app->createEcsRoot();
    gr::Context* context = appbench::headlessAppScene().context.get();
    for (auto _ : state) {
        app->update(FRAME, context, framework::App::FLAG_DRAW); // no screen is ever built
        glFinish();
    }
}
BENCHMARK(BM_EmptySceneFrame)->MeasureProcessCPUTime()->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);

/// One drawing call of the peer: a quad of an image through the batcher, or a line of a label's text
/// through its font (which hands the batcher a quad per glyph).
struct BatchedDraw {
    // A quad: corners in clip space (top-left, top-right, bottom-left, bottom-right), colours 0 to 255.
    lang::Ptr<gr::Image> image;
    lang::Ptr<gr::Shader> shader;
    math::float3 positions[4];
    math::float2 uvs[4];
    math::float4 colors[4];
    // A line of text.
    lang::Ptr<game::IFont> font;
    std::string text;
    math::float2 position;
    math::float2 scale;
    game::Anchor anchor;
};

/// A quad of `image` drawn with `shader`, as a drawable hands it to the batcher.
BatchedDraw quadOf(const gr::RenderBatcher::Quad& quad, gr::Image* image, gr::Shader* shader) {
    BatchedDraw draw;
    draw.image = image;
    draw.shader = shader;
    for (int corner = 0; corner < 4; ++corner) {
        draw.positions[corner] = quad.positions[corner];
        draw.uvs[corner] = quad.texCoords[corner];
        draw.colors[corner] = quad.colors[corner];
    }
    return draw;
}

/// What the main screen's last frame drew, in the order its cameras drew it: the quads of its sprites and
/// nine-slice panels as they render them, and the lines of its labels as they hand them to their fonts.
/// Counts the drawables of other kinds in `others`.
std::vector<BatchedDraw> collectDrawables(gr::Context* context, int& sprites, int& panels, int& labels,
                                          int& others) {
    std::vector<BatchedDraw> draws;
    sprites = panels = labels = others = 0;
    const gr::Rect viewport = context->viewport();
    for (ecs::Camera* camera : ecs::host::getCameraManager().getCameras()) {
        for (const auto& element : camera->renderables()) {
            ecs::Renderable* renderable = element.renderable;
            const math::Transform world = renderable->getEntity()->getWorldTransform();
            if (!renderable->visible()) {
                continue;
            }
            if (auto* sprite = dynamic_cast<ecs::Sprite*>(renderable)) {
                if (sprite->getSprite() && sprite->shader()) {
                    gr::RenderBatcher::Quad quad;
                    sprite->buildQuad(world, viewport, quad);
                    draws.push_back(
                        quadOf(quad, sprite->getSprite()->getImage(), sprite->shader()->prototype()));
                    ++sprites;
                }
            } else if (auto* panel = dynamic_cast<ecs::StretchBox*>(renderable)) {
                if (panel->loaded() && panel->shader()) {
                    gr::RenderBatcher::Quad quads[ecs::StretchBox::CELLS];
                    panel->buildQuads(world, viewport, quads);
                    for (int cell = 0; cell < ecs::StretchBox::CELLS; ++cell) {
                        draws.push_back(quadOf(quads[cell], panel->sprite(cell)->getImage(),
                                               panel->shader()->prototype()));
                    }
                    ++panels;
                }
            } else if (auto* label = dynamic_cast<ecs::Label*>(renderable)) {
                if (label->font() && !label->text().empty()) {
                    BatchedDraw line;
                    line.font = label->font();
                    line.position = math::float2(world.matrix(0, 3), world.matrix(1, 3));
                    line.scale = math::float2(std::hypot(world.matrix(0, 0), world.matrix(1, 0)),
                                              std::hypot(world.matrix(0, 1), world.matrix(1, 1)));
                    line.anchor = label->anchor();
                    if (label->lines().empty()) {
                        line.text = label->text();
                        draws.push_back(line);
                    } else {
                        const std::u32string codes = lang::string::toUTF32string(label->text());
                        const float step = line.scale.y * static_cast<float>(label->font()->getLeading());
                        for (const game::LineRange& range : label->lines()) {
                            line.text = lang::string::toUTF8string(
                                codes.substr(static_cast<std::size_t>(range.first),
                                             static_cast<std::size_t>(range.second - range.first)));
                            draws.push_back(line);
                            line.position.y += step;
                        }
                    }
                    ++labels;
                }
            } else {
                ++others;
            }
        }
    }
    return draws;
}

/// The peer of a main-screen frame, beside an empty scene's frame: the same images and glyph quads straight
/// through the batcher onto a cleared screen (the rasteriser blends onto a cleared frame, as in the
/// application's frame), with no present: the empty scene's frame has that.
void BM_SameDrawablesThroughTheBatcher(benchmark::State& state) {
    std::unique_ptr<GameApp> app = mainScreenApp();
    gr::Context* context = appbench::headlessAppScene().context.get();
    int sprites = 0;
    int panels = 0;
    int labels = 0;
    int others = 0;
    const std::vector<BatchedDraw> draws = collectDrawables(context, sprites, panels, labels, others);
    const auto drawFrame = [&] {
        {
            gr::Context::RenderScene frame(context);
            context->clear(0xFFFFFFFF, true, true, true);
        }
        context->setRenderState2D(gr::RenderState2D());
        gr::RenderBatcher* batcher = context->batcher();
        for (const BatchedDraw& draw : draws) {
            if (draw.font) {
                draw.font->drawString(context, draw.text, draw.position.x, draw.position.y, draw.anchor,
                                      draw.scale.x, draw.scale.y);
            } else {
                batcher->render(gr::RenderBatcher::TYPE_IMAGE, draw.shader.get(), draw.positions, draw.uvs,
                                draw.colors, draw.image.get());
            }
        }
        context->flush();
        glFinish();
    };
    drawFrame(); // the first frame after the scene's own frames sets up the batcher's state
    for (auto _ : state) {
        drawFrame();
    }
    state.counters["sprites"] = sprites;
    state.counters["panels"] = panels;
    state.counters["labels"] = labels;
    state.counters["others"] = others;
}
BENCHMARK(BM_SameDrawablesThroughTheBatcher)
    ->MeasureProcessCPUTime()
    ->Iterations(FRAMES)
    ->Unit(benchmark::kMicrosecond);

} // namespace
