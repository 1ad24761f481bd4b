// The scene core's two hot paths: the lifecycle of a large tree, and event delivery to an entity.

#include <benchmark/benchmark.h>
#include <cstdint>
#include <ecs/Component.h>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/Host.h>
#include <ecs/Tag.h>
#include <ecs/TagSystem.h>
#include <ecs/Transform.h>
#include <functional>
#include <lang/Event.h>
#include <lang/Ptr.h>
#include <vector>

namespace {

using ecs::Entity;
using lang::Ptr;

constexpr int TREE_BRANCHES = 99;
constexpr int TREE_LEAVES = 100; // per branch: 1 + 99 + 99 * 100 = 10000 entities

/// A detached tree of 10000 entities, each with a transform; every branch is tagged.
Ptr<Entity> buildTree() {
    Ptr<Entity> tree = new Entity("tree");
    tree->addComponent(new ecs::Transform);
    for (int branch = 0; branch < TREE_BRANCHES; ++branch) {
        Entity* parent = tree->addChild(new Entity("branch"));
        parent->addComponent(new ecs::Transform);
        parent->addComponent(new ecs::Tag("branch"));
        Entity* leaf = nullptr;
        for (int i = 0; i < TREE_LEAVES; ++i) {
            leaf = parent->addChild(new Entity("leaf"), leaf); // in front: no walk along the row
            leaf->addComponent(new ecs::Transform);
        }
    }
    return tree;
}

/// An installed root with a tag system.
struct Scene {
    Scene() {
        ecs::host::reset();
        tags = new ecs::TagSystem;
        ecs::host::addSystem(ecs::TagSystem::TYPE, tags.get());
        root = new Entity("root");
        ecs::host::detail::setRootEntity(root.get());
    }
    ~Scene() { ecs::host::reset(); }

    Ptr<ecs::TagSystem> tags;
    Ptr<Entity> root;
};

// Putting the tree under the root and flushing: attach, listen-attach and start of every entity.
void BM_AttachAndStartTree(benchmark::State& state) {
    const Scene scene;
    const Ptr<Entity> tree = buildTree();
    for (auto _ : state) {
        scene.root->addChild(tree.get());
        ecs::flushEntityEvents();

        state.PauseTiming();
        tree->detachFromParent();
        ecs::flushEntityEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_AttachAndStartTree)->Unit(benchmark::kMillisecond);

// Taking the started tree out and flushing: stop, listen-detach and detach of every entity.
void BM_StopAndDetachTree(benchmark::State& state) {
    const Scene scene;
    const Ptr<Entity> tree = buildTree();
    for (auto _ : state) {
        state.PauseTiming();
        scene.root->addChild(tree.get());
        ecs::flushEntityEvents();
        state.ResumeTiming();

        tree->detachFromParent();
        ecs::flushEntityEvents();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_StopAndDetachTree)->Unit(benchmark::kMillisecond);

constexpr int SCENE_ROW = 100; // entities per row in the scenes below

const char* const SCENE_TAGS[] = {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"};

/// A detached scene of `count` entities: a top entity over rows of SCENE_ROW (a row entity and its children),
/// each entity with a transform and, when `tagged`, a tag, one of eight by turn.
Ptr<Entity> buildScene(std::int64_t count, bool tagged) {
    Ptr<Entity> top = new Entity("scene");
    Entity* row = nullptr;
    for (std::int64_t i = 0; i < count; ++i) {
        Entity* entity = top.get();
        if (i > 0) {
            entity = (i - 1) % SCENE_ROW == 0 ? row = top->addChild(new Entity("row"))
                                              : row->addChild(new Entity("leaf"));
        }
        entity->addComponent(new ecs::Transform);
        if (tagged) {
            entity->addComponent(new ecs::Tag(SCENE_TAGS[i % 8]));
        }
    }
    return top;
}

/// Per-entity time of a benchmark that handles `count` entities per iteration.
benchmark::Counter perEntity(std::int64_t count) {
    return benchmark::Counter(static_cast<double>(count),
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Appending `count` children one after the other to the end of a row, as entity JSON builds "children".
void BM_AppendChildren(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    for (auto _ : state) {
        Ptr<Entity> parent = new Entity("row");
        for (std::int64_t i = 0; i < count; ++i) {
            parent->addChild(new Entity);
        }
        state.PauseTiming();
        parent = nullptr;
        state.ResumeTiming();
    }
    state.counters["per_entity"] = perEntity(count);
}
BENCHMARK(BM_AppendChildren)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Attach, start, stop and detach of a scene of `count` entities (first argument) under the installed root,
// untagged or all tagged (second argument): per-entity cost must not grow with the scene.
void BM_SceneLifecycle(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    const Scene scene;
    const Ptr<Entity> tree = buildScene(count, state.range(1) != 0);
    for (auto _ : state) {
        scene.root->addChild(tree.get());
        ecs::flushEntityEvents();
        tree->detachFromParent();
        ecs::flushEntityEvents();
    }
    if (!scene.tags->getEntities("t0").empty() || tree->state() != Entity::DETACHED) {
        state.SkipWithError("the scene did not detach");
    }
    state.counters["per_entity"] = perEntity(count);
}
BENCHMARK(BM_SceneLifecycle)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"entities", "tagged"})
    ->Unit(benchmark::kMillisecond);

const lang::event::Event<void(int&)> PING;

/// Answers PING by adding one.
class Counter : public ecs::Component {
public:
    Counter() { registerHandler(PING, {this, &Counter::ping}); }

private:
    void ping(int& count) { ++count; }
};

constexpr int CALLS = 100000;

// ecs::Entity::call to an entity with 5 components, each with a handler: 100000 calls.
void BM_EntityCall(benchmark::State& state) {
    const Ptr<Entity> entity = new Entity;
    for (int i = 0; i < 5; ++i) {
        entity->addComponent(new Counter);
    }
    int count = 0;
    for (auto _ : state) {
        for (int call = 0; call < CALLS; ++call) {
            entity->call(PING, count);
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(BM_EntityCall)->Unit(benchmark::kMicrosecond);

// The baseline: the same 100000 deliveries as a loop over a vector of 5 std::function.
void BM_FunctionVectorCall(benchmark::State& state) {
    int count = 0;
    std::vector<std::function<void(int&)>> handlers(5, [](int& value) { ++value; });
    for (auto _ : state) {
        for (int call = 0; call < CALLS; ++call) {
            for (const auto& handler : handlers) {
                handler(count);
            }
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(BM_FunctionVectorCall)->Unit(benchmark::kMicrosecond);

} // namespace
