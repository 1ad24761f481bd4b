// Delivery of one frame's pointer events (a press, a move and a release) to an input tree of 10, 100 and
// 1000 inputs under one root, through the input system as the shell feeds it: the cost should grow
// linearly with the inputs.
#include <benchmark/benchmark.h>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/Host.h>
#include <ecs/InputSystem.h>
#include <ecs/Selection.h>
#include <ecs/input/Clickable.h>
#include <ecs/input/Input.h>
#include <lang/Ptr.h>
#include <math/OBB2D.h>
#include <math/float2x3.h>

namespace {

/// Answers the input-box query with a 20 x 20 box at its place in a grid.
class Box : public ecs::Component {
public:
    explicit Box(int index)
        : m_box(math::float2x3(math::float2(1, 0), math::float2(0, 1),
                               math::float2(static_cast<float>(index % 50 * 20 + 10),
                                            static_cast<float>(index / 50 * 20 + 10))),
                math::float2(10, 10)) {
        registerHandler(ecs::InputSystem::GET_INPUT_OBB2D, {this, &Box::answer});
    }

private:
    void answer(math::OBB2D* box, bool* found) {
        *box = m_box;
        *found = true;
    }
    math::OBB2D m_box;
};

void BM_InputDispatch(benchmark::State& state) {
    ecs::host::reset();
    lang::Ptr<ecs::InputSystem> input = new ecs::InputSystem;
    ecs::host::addSystem(ecs::InputSystem::TYPE, input.get());
    lang::Ptr<ecs::Entity> root = new ecs::Entity("root");
    root->addComponent(new ecs::Input);
    const int inputs = static_cast<int>(state.range(0));
    for (int i = 0; i < inputs; ++i) {
        lang::Ptr<ecs::Entity> button = new ecs::Entity;
        button->addComponent(new Box(i));
        button->addComponent(new ecs::Clickable);
        root->addChild(button.get());
    }
    ecs::host::detail::setRootEntity(root.get());
    ecs::flushEntityEvents();
    ecs::Selection selection;
    selection.root = root;
    input->addHierarchy(selection);

    for (auto _ : state) {
        input->touchBegan({1, 15, 15});
        input->touchMoved({1, 16, 16});
        input->touchEnded({1, 16, 16});
        input->call(ecs::System::UPDATE_INPUT, 1.0f / 60);
    }
    state.SetItemsProcessed(state.iterations() * inputs);
    input->removeHierarchy(selection);
    ecs::host::reset();
}
BENCHMARK(BM_InputDispatch)->Arg(10)->Arg(100)->Arg(1000);

} // namespace
