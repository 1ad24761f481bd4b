// The layout pass over a page of about 200, 2 000 and 20 000 layouts (nested stacks of sections, each a row
// holding a grid): the first pass, a steady frame in which nothing changed, and a frame after one leaf
// changed its height, each through the layout system's frame step and reported per layout, so that the
// cost at 20 000 can be set against the cost at 200.

#include <benchmark/benchmark.h>
#include <cstdint>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/Host.h>
#include <ecs/InputSystem.h>
#include <ecs/Layout.h>
#include <ecs/LayoutSystem.h>
#include <ecs/layout/Grid.h>
#include <ecs/layout/StackLayout.h>
#include <lang/Ptr.h>
#include <string>
#include <support/BlankContext.h>


namespace {

using ecs::Entity;
using lang::Ptr;
using Mode = ecs::BoxDimension::Mode;

/// Sections of ten layouts; groups of up to ten sections or groups.
constexpr std::int64_t SECTION = 10;
constexpr std::int64_t FAN_OUT = 10;

/// A new entity named `name` below `parent` carrying `layout`.
template <class T>
T* laidOut(Entity* parent, const char* name, T* layout) {
    Entity* entity = parent->addChild(new Entity(name));
    entity->addComponent(layout);
    return layout;
}

/// A leaf of a fixed size.
ecs::Layout* fixedLeaf(Entity* parent, float width, float height) {
    auto* leaf = laidOut(parent, "leaf", new ecs::Layout);
    leaf->setWidth({width, Mode::NUMBER});
    leaf->setHeight({height, Mode::NUMBER});
    return leaf;
}

/// A stack below `parent`, top to bottom or left to right.
Entity* stackBelow(Entity* parent, const char* name, bool vertical) {
    auto* stack = laidOut(parent, name, new ecs::StackLayout);
    stack->setVertical(vertical);
    return stack->getEntity();
}

/// A page and the leaf whose height the leaf-change frame toggles.
struct LayoutPage {
    Ptr<Entity> page;
    std::int64_t layouts = 0;
    ecs::Layout* changingLeaf = nullptr;
};

/// A section: a row (horizontal stack) of a 200 × 100 box holding a 2 × 2 grid of leaves, and three
/// leaves. Ten layouts.
void buildSection(LayoutPage& built, Entity* parent, bool holdsTheChangingLeaf) {
    Entity* row = stackBelow(parent, "row", false);
    Entity* box = fixedLeaf(row, 200, 100)->getEntity();
    Entity* grid = laidOut(box, "grid", new ecs::Grid)->getEntity();
    for (int i = 0; i < 4; ++i) {
        fixedLeaf(grid, 40, 40);
    }
    for (int i = 0; i < 3; ++i) {
        ecs::Layout* leaf = fixedLeaf(row, 60, 80);
        if (holdsTheChangingLeaf && i == 1) {
            built.changingLeaf = leaf;
        }
    }
    built.layouts += SECTION;
}

/// A vertical stack of `sections` sections, in groups of FAN_OUT so that no stack holds more than that.
void buildGroup(LayoutPage& built, Entity* parent, std::int64_t sections, bool holdsTheChangingLeaf) {
    Entity* group = stackBelow(parent, "group", true);
    ++built.layouts;
    if (sections <= FAN_OUT) {
        for (std::int64_t i = 0; i < sections; ++i) {
            buildSection(built, group, holdsTheChangingLeaf && i == sections / 2);
        }
        return;
    }
    const std::int64_t each = sections / FAN_OUT;
    for (std::int64_t i = 0; i < FAN_OUT; ++i) {
        buildGroup(built, group, i + 1 < FAN_OUT ? each : sections - each * (FAN_OUT - 1),
                   holdsTheChangingLeaf && i == FAN_OUT / 2);
    }
}

LayoutPage buildLayoutPage(std::int64_t layouts) {
    LayoutPage built;
    built.page = new Entity("page");
    buildGroup(built, built.page.get(), layouts / SECTION, true);
    return built;
}

/// An installed root with the layout and input systems over a 1024 × 768 viewport.
struct LayoutScene {
    LayoutScene() {
        ecs::host::reset();
        ecs::host::detail::setContext(&context);
        layouts = new ecs::LayoutSystem;
        ecs::host::addSystem(ecs::LayoutSystem::TYPE, layouts.get());
        ecs::host::addSystem(ecs::InputSystem::TYPE, new ecs::InputSystem);
        root = new Entity("root");
        ecs::host::detail::setRootEntity(root.get());
    }
    ~LayoutScene() {
        ecs::host::reset();
        ecs::host::detail::setContext(nullptr);
    }

    /// One frame's layout step.
    void pass() const { layouts->call(ecs::System::UPDATE_PRE_RENDER, 0.016f); }

    bench::BlankContext context;
    Ptr<ecs::LayoutSystem> layouts;
    Ptr<Entity> root;
};

// The first pass after the page attached: the trees are built and every layout is measured and arranged.
void BM_LayoutFirstPass(benchmark::State& state) {
    const LayoutScene scene;
    const LayoutPage built = buildLayoutPage(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        built.page->detachFromParent();
        ecs::flushEntityEvents();
        scene.root->addChild(built.page.get());
        ecs::flushEntityEvents();
        state.ResumeTiming();
        scene.pass();
    }
    state.counters["layouts"] = static_cast<double>(built.layouts);
    state.counters["per_layout"] = benchmark::Counter(static_cast<double>(built.layouts),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_LayoutFirstPass)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// A frame in which nothing changed.
void BM_LayoutSteadyFrame(benchmark::State& state) {
    const LayoutScene scene;
    const LayoutPage built = buildLayoutPage(state.range(0));
    scene.root->addChild(built.page.get());
    ecs::flushEntityEvents();
    scene.pass();
    for (auto _ : state) {
        scene.pass();
    }
    state.counters["layouts"] = static_cast<double>(built.layouts);
}
BENCHMARK(BM_LayoutSteadyFrame)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// A frame after one leaf in the middle of the page changed its height, which changes the height of its row
// and moves the rows after it.
void BM_LayoutLeafChange(benchmark::State& state) {
    const LayoutScene scene;
    const LayoutPage built = buildLayoutPage(state.range(0));
    scene.root->addChild(built.page.get());
    ecs::flushEntityEvents();
    scene.pass();
    float height = 80;
    for (auto _ : state) {
        height = height == 80 ? 120 : 80;
        built.changingLeaf->setHeight({height, Mode::NUMBER});
        scene.pass();
    }
    state.counters["layouts"] = static_cast<double>(built.layouts);
}
BENCHMARK(BM_LayoutLeafChange)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

} // namespace
