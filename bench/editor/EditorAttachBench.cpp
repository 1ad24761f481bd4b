#include <benchmark/benchmark.h>
#include <cstdint>
#include <ecs/App.h>
#include <ecs/Entity.h>
#include <ecs/EntityEvent.h>
#include <ecs/Host.h>
#include <ecs/Transform.h>
#include <editor/Editor.h>
#include <editor/Table.h>
#include <lang/Ptr.h>
#include <string>
#include <vector>

// Attaching an editor to the top entity of a scene of 1 000, 10 000 and 100 000 entities, each with a
// transform: the attach mirrors every entity, component and property into the editor's tables. Flat: every
// entity a child of the top. Deep: chains of 100 nested entities below the top (a table keeps its whole
// path, so a chain's depth, not the scene's size, is held fixed). Names repeat after 1 000, so the larger
// scenes mirror same-named siblings as array tables of up to 100 items. The time per entity should not
// grow with the scene; "top_tables" counts the tables below the top entity's, a check that all were made.

namespace {

constexpr std::int64_t CHAIN_LENGTH = 100;
/// Entity names repeat after this many, as in real scenes: every name is an identifier, and identifiers are
/// a process-wide table of limited size.
constexpr std::int64_t NAME_COUNT = 1000;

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
    std::vector<std::string> names;
    for (std::int64_t i = 0; i < NAME_COUNT; ++i)
        names.push_back("e" + std::to_string(i));
    ecs::Entity* parent = top;
    for (std::int64_t i = 0; i < count; ++i) {
        if (!deep || i % CHAIN_LENGTH == 0)
            parent = top;
        auto* entity = new ecs::Entity(names[static_cast<std::size_t>(i % NAME_COUNT)]);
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
        const editor::Table* mirror = editor->findTable(scene.top);
        state.counters["top_tables"] = mirror ? static_cast<double>(mirror->childCount()) : 0;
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
