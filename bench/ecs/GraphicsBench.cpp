// The graphics system's draw lists at three sizes: attaching and detaching drawables (the master list's
// insert and remove) and a camera's rebuild of its list, each through the scene's public path and reported
// per drawable, so that the cost at 100 000 can be set against the cost at 1 000.

#include <benchmark/benchmark.h>
#include <cstdint>
#include <ecs/Camera.h>
#include <ecs/CameraManager.h>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/Host.h>
#include <ecs/Layer.h>
#include <ecs/LayerSystem.h>
#include <ecs/Renderable.h>
#include <ecs/Transform.h>
#include <lang/Ptr.h>
#include <support/BlankContext.h>


namespace {

using ecs::Entity;
using lang::Ptr;

constexpr int ROW = 100; // drawables per row entity

/// A drawable that draws nothing.
class Blank : public ecs::Renderable {
public:
    Blank() { registerToSystem(ecs::GraphicsSystem::TYPE); }
    lang::Identifier type() const override {
        static const lang::Identifier identifier("bench::Blank");
        return identifier;
    }
    void render(gr::Context&, const math::Transform&) override {}
    void getOBB2D(math::OBB2D*, bool*) const override {}
};

/// A detached page on the layer "ui": rows of ROW entities, each with a transform and a drawable, below a
/// plain group entity, so that each drawable's layer lies three entities up.
Ptr<Entity> buildPage(std::int64_t drawables) {
    Ptr<Entity> page = new Entity("page");
    page->addComponent(new ecs::Layer(lang::Identifier("ui")));
    Entity* group = page->addChild(new Entity("group"));
    Entity* row = nullptr;
    for (std::int64_t i = 0; i < drawables; ++i) {
        if (i % ROW == 0) {
            row = group->addChild(new Entity("row"));
        }
        Entity* leaf = row->addChild(new Entity("leaf"));
        leaf->addComponent(new ecs::Transform);
        leaf->addComponent(new Blank);
    }
    return page;
}

/// An installed root with the graphics and layer systems and a camera that shows "ui".
struct GraphicsScene {
    GraphicsScene() {
        ecs::host::reset();
        graphics = new ecs::GraphicsSystem;
        ecs::host::addSystem(ecs::GraphicsSystem::TYPE, graphics.get());
        ecs::host::addSystem(ecs::LayerSystem::TYPE, new ecs::LayerSystem);
        root = new Entity("root");
        auto* camera = new ecs::Camera;
        camera->setLayers({lang::Identifier("ui")});
        root->addChild(new Entity("camera"))->addComponent(camera);
        ecs::host::detail::setRootEntity(root.get());
    }
    ~GraphicsScene() { ecs::host::reset(); }

    Ptr<ecs::GraphicsSystem> graphics;
    Ptr<Entity> root;
};

/// Attaches and detaches `page` once, so that the queues and lists have grown to the page's size before
/// the timing starts, at every size alike.
void warmUp(const GraphicsScene& scene, Entity* page) {
    scene.root->addChild(page);
    ecs::flushEntityEvents();
    page->detachFromParent();
    ecs::flushEntityEvents();
}

/// Per-drawable time of a benchmark that handles `count` drawables per iteration.
benchmark::Counter perDrawable(std::int64_t count) {
    return benchmark::Counter(static_cast<double>(count),
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Putting the page under the root and flushing: every drawable joins the master list.
void BM_AttachDrawables(benchmark::State& state) {
    const GraphicsScene scene;
    const Ptr<Entity> page = buildPage(state.range(0));
    warmUp(scene, page.get());
    for (auto _ : state) {
        scene.root->addChild(page.get());
        ecs::flushEntityEvents();

        state.PauseTiming();
        page->detachFromParent();
        ecs::flushEntityEvents();
        state.ResumeTiming();
    }
    state.counters["per_drawable"] = perDrawable(state.range(0));
}
BENCHMARK(BM_AttachDrawables)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Taking the page out and flushing: every drawable leaves the master list.
void BM_DetachDrawables(benchmark::State& state) {
    const GraphicsScene scene;
    const Ptr<Entity> page = buildPage(state.range(0));
    warmUp(scene, page.get());
    for (auto _ : state) {
        state.PauseTiming();
        scene.root->addChild(page.get());
        ecs::flushEntityEvents();
        state.ResumeTiming();

        page->detachFromParent();
        ecs::flushEntityEvents();
    }
    state.counters["per_drawable"] = perDrawable(state.range(0));
}
BENCHMARK(BM_DetachDrawables)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A frame after the draw lists changed: the camera rebuilds its list from the master list and draws it.
void BM_CameraRebuild(benchmark::State& state) {
    const GraphicsScene scene;
    const Ptr<Entity> page = buildPage(state.range(0));
    scene.root->addChild(page.get());
    ecs::flushEntityEvents();
    bench::BlankContext context;
    scene.graphics->render(&context);
    for (auto _ : state) {
        ecs::host::getCameraManager().renderableHierarchyChanged();
        scene.graphics->render(&context);
    }
    state.counters["per_drawable"] = perDrawable(state.range(0));
}
BENCHMARK(BM_CameraRebuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
