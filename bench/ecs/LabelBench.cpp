// Scene labels on the headless GL host, in DejaVu Sans at 16 pixels (a system font of a resource scope):
// - one multiline label of 100 B, 1 KB and 10 KB of words, each iteration measuring its bounds, measuring
//   and arranging it wrapped into 100 design units (about 275 pixels), and drawing it (cost should grow
//   linearly with the text); the GPU's work is waited for outside the timing;
// - 500 and 2 000 one-line labels per frame through the graphics system with the label cache warm (2 000
//   labels take more than the cache's budget, which holds for labels not drawn in the current frame), each
//   frame drawn and finished (glFinish) inside the timing, against the peer a game built on SDL2_ttf would
//   write: each glyph rendered once with TTF_RenderGlyph32_Blended into an atlas texture, every frame laying
//   out all labels (advances, SDL2_ttf's kerning) and drawing their glyph quads on the same screen, finished
//   the same way (support/TtfGlyphLabels.h);
// - the same texts made by SDL2_ttf with TTF_RenderUTF8_Blended each frame (a caller that keeps no rendered
//   texts; it draws nothing, so compare its CPU time with care).
#include <array>
#include <benchmark/benchmark.h>
#include <ecs/Camera.h>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/Host.h>
#include <ecs/Layer.h>
#include <ecs/LayerSystem.h>
#include <ecs/Layout.h>
#include <ecs/LayoutSystem.h>
#include <ecs/ResourceScope.h>
#include <ecs/Transform.h>
#include <ecs/ui/Label.h>
#include <game/LabelPool.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Context.h>
#include <lang/Ptr.h>
#include <math/Transform.h>
#include <string>
#include <support/HeadlessScreen.h>
#include <support/TtfFont.h>
#include <support/TtfGlyphLabels.h>
#include <util/JSON.h>
#include <vector>

namespace {

constexpr int LABEL_PIXEL_SIZE = 16;

/// A scene with a camera over the layer "ui" and a resource scope on the root that holds the system font
/// "label"; labels go below `ui`.
class LabelScene {
public:
    explicit LabelScene(gr::gles2::GL_Context* context) {
        ecs::host::reset();
        ecs::host::detail::setContext(context);
        layers = new ecs::LayerSystem;
        graphics = new ecs::GraphicsSystem;
        ecs::host::addSystem(ecs::LayerSystem::TYPE, layers.get());
        ecs::host::addSystem(ecs::GraphicsSystem::TYPE, graphics.get());
        root = new ecs::Entity("root");
        auto* scope = new ecs::ResourceScope;
        util::JSON document;
        util::JSON& font = document["fonts"][0];
        font["type"] = "system";
        font["id"] = "label";
        font["size"] = LABEL_PIXEL_SIZE;
        font["color"][0] = 255;
        font["color"][1] = 255;
        font["color"][2] = 255;
        font["name"][0] = "DejaVu Sans";
        scope->deserialize(document);
        root->addComponent(scope);
        ui = root->addChild(new ecs::Entity("ui"));
        ui->addComponent(new ecs::Layer(lang::Identifier("ui")));
        auto* camera = new ecs::Camera;
        camera->setLayers({lang::Identifier("ui")});
        root->addChild(new ecs::Entity("camera"))->addComponent(camera);
    }
    ~LabelScene() {
        root = nullptr;
        ecs::host::reset();
        ecs::host::detail::setContext(nullptr);
    }
    LabelScene(const LabelScene&) = delete;
    LabelScene& operator=(const LabelScene&) = delete;

    /// A label of `text` at (x, y) below `ui`.
    ecs::Label* add(const std::string& text, float x, float y, bool multiline) {
        lang::Ptr<ecs::Entity> entity = new ecs::Entity;
        math::Transform at;
        at.setTranslation({x, y});
        entity->setTransform(at);
        auto* label = new ecs::Label;
        label->setFontName("label");
        label->setText(text);
        label->setMultiline(multiline);
        entity->addComponent(label);
        ui->addChild(entity.get());
        return label;
    }

    /// Installs the root and attaches everything.
    void start() {
        ecs::host::detail::setRootEntity(root.get());
        ecs::flushEntityEvents();
    }

    lang::Ptr<ecs::LayerSystem> layers;
    lang::Ptr<ecs::GraphicsSystem> graphics;
    lang::Ptr<ecs::Entity> root;
    ecs::Entity* ui = nullptr;
};

/// Times `frame` once per iteration; the GPU's work is waited for outside the timing.
template <class Frame>
void timeFrames(benchmark::State& state, const Frame& frame) {
    gr::gles2::gl().finish();
    for (auto _ : state) {
        frame();
        state.PauseTiming();
        gr::gles2::gl().finish();
        state.ResumeTiming();
    }
}

/// `bytes` bytes of words of 7 letters and a space.
std::string wordsOf(int bytes) {
    std::string text;
    for (int i = 0; static_cast<int>(text.size()) < bytes; ++i) {
        text += "word";
        text += static_cast<char>('a' + i % 26);
        text += static_cast<char>('a' + i / 26 % 26);
        text += "x ";
    }
    text.resize(static_cast<std::size_t>(bytes));
    return text;
}

void BM_LabelMeasureWrapDraw(benchmark::State& state) {
    bench::HeadlessScreen screen(1024, 768);
    gr::gles2::GL_Context* context = screen.context.get();
    LabelScene scene(context);
    const std::string text = wordsOf(static_cast<int>(state.range(0)));
    ecs::Label* label = scene.add(text, 10.0f, 20.0f, true);
    scene.start();
    ecs::Entity* entity = label->getEntity();
    const float scaling = ecs::LayoutSystem::scaling(nullptr);
    std::size_t lines = 0;
    const auto frame = [&] {
        label->updateBounds();
        math::float2 size(100.0f, ecs::Layout::LAYOUT_INFINITY);
        bool measured = false;
        entity->call(ecs::LayoutSystem::LAYOUT_MEASURE, size, scaling, measured);
        entity->call(ecs::LayoutSystem::LAYOUT_ARRANGE, size, scaling);
        lines = label->lines().size();
        {
            gr::Context::RenderScene render(context);
            ecs::Transform::updateWorldTransforms(scene.root.get());
            label->render(*context, entity->getWorldTransform());
        }
        context->present();
    };
    frame(); // the label cache warms
    timeFrames(state, frame);
    state.counters["lines"] = static_cast<double>(lines);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LabelMeasureWrapDraw)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_LabelsThroughGraphicsSystem(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    bench::HeadlessScreen screen(1024, 768);
    gr::gles2::GL_Context* context = screen.context.get();
    LabelScene scene(context);
    const std::vector<std::string> texts = bench::labelTexts(count);
    for (int i = 0; i < count; ++i) {
        // The anchor puts the baseline on y.
        const std::array<float, 2> place = bench::labelPlace(i);
        scene.add(texts[static_cast<std::size_t>(i)], place[0], place[1] + LABEL_PIXEL_SIZE, false);
    }
    scene.start();
    const auto frame = [&] {
        {
            gr::Context::RenderScene render(context);
            ecs::Transform::updateWorldTransforms(scene.root.get());
            scene.graphics->call(ecs::System::UPDATE_RENDER, static_cast<gr::Context*>(context));
        }
        context->present();
    };
    frame(); // the label cache warms
    frame();
    const int made = game::LabelPool::instance().added();
    for (auto _ : state) {
        frame();
        gr::gles2::gl().finish();
    }
    state.SetItemsProcessed(state.iterations() * count);
    // Labels rendered per frame once the cache is warm: 0 while every label of a frame stays cached.
    state.counters["made_per_frame"] = static_cast<double>(game::LabelPool::instance().added() - made) /
                                       static_cast<double>(state.iterations());
}
BENCHMARK(BM_LabelsThroughGraphicsSystem)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_LabelsSDLttf(benchmark::State& state) {
    bench::renderLabelsSDLttf(state, LABEL_PIXEL_SIZE);
}
BENCHMARK(BM_LabelsSDLttf)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_LabelsSDLttfGlyphCache(benchmark::State& state) {
    bench::drawLabelsSDLttfGlyphCache(state, LABEL_PIXEL_SIZE);
}
BENCHMARK(BM_LabelsSDLttfGlyphCache)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
