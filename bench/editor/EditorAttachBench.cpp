#include <benchmark/benchmark.h>
#include <cstdint>
#include <ecs/App.h>
#include <ecs/Entity.h>
#include <ecs/EntityEvent.h>
#include <ecs/Host.h>
#include <ecs/Transform.h>
#include <editor/Editor.h>
#include <lang/Ptr.h>
#include <string>

// Attaching an editor to the top entity of a scene of 1 000, 10 000 and 100 000 entities, each with a
// transform: the attach mirrors every entity, component and property into the editor's tables. Flat: every
// entity a child of the top. Deep: chains of 100 nested entities below the top (a table keeps its whole
// path, so a chain's depth, not the scene's size, is held fixed). The time per entity should not grow with
// the scene.

namespace {

constexpr std::int64_t CHAIN_LENGTH = 100;

/// An installed root "host" with the scene's top entity "scene" below it.
struct EditorBenchScene {
    EditorBenchScene() {
        ecs::host::reset();
        ecs::Editor::registerType();
        root = new ecs::Entity("host");
        ecs::host::detail::setRootEntity(root.get());
        top = root->addChild(new ecs::Entity("scene"));
    }
    ~EditorBenchScene() { ecs::host::reset(); }

    lang::Ptr<ecs::Entity> root;
    ecs::Entity* top = nullptr;
};

/// `count` entities below `top`: all its children when `deep` is false, else chains of CHAIN_LENGTH.
void buildScene(ecs::Entity* top, std::int64_t count, bool deep) {
    ecs::Entity* parent = top;
    for (std::int64_t i = 0; i < count; ++i) {
        if (!deep || i % CHAIN_LENGTH == 0)
            parent = top;
        auto* entity = new ecs::Entity("e" + std::to_string(i));
        entity->addComponent(new ecs::Transform);
        parent = parent->addChild(entity);
    }
}

/// Takes the editor, its event component and its console off `top` again.
void removeEditor(ecs::Entity* top, ecs::Editor* editor) {
    ecs::Entity* console = editor->consoleEntity();
    top->removeComponent(editor);
    if (ecs::Component* events = top->findComponent(ecs::EntityEvent::TYPE))
        top->removeComponent(events);
    if (console)
        console->detachFromParent();
    ecs::App::flushEvents(0);
}

void attachEditor(benchmark::State& state, bool deep) {
    const std::int64_t count = state.range(0);
    const EditorBenchScene scene;
    buildScene(scene.top, count, deep);
    ecs::App::flushEvents(0);
    for (auto _ : state) {
        state.PauseTiming();
        lang::Ptr<ecs::Editor> editor = new ecs::Editor;
        state.ResumeTiming();

        scene.top->addComponent(editor.get());
        ecs::App::flushEvents(0);

        state.PauseTiming();
        removeEditor(scene.top, editor.get());
        editor = nullptr;
        state.ResumeTiming();
    }
    state.counters["per_entity"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void BM_EditorAttach_Flat(benchmark::State& state) {
    attachEditor(state, false);
}

void BM_EditorAttach_Deep(benchmark::State& state) {
    attachEditor(state, true);
}

} // namespace

BENCHMARK(BM_EditorAttach_Flat)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorAttach_Deep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
