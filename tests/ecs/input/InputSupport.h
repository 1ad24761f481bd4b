#pragma once

// A scene with an input system, a layer system and an animation system for the input component tests,
// with boxes that stand for what entities show, a component that writes the pointer events of its entity
// to the journal, and helpers that feed touches frame by frame.

#include "ecs/SceneSupport.h"

#include <ecs/AnimationSystem.h>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/Host.h>
#include <ecs/InputSystem.h>
#include <ecs/Layer.h>
#include <ecs/LayerSystem.h>
#include <ecs/input/Input.h>
#include <functional>
#include <lang/Event.h>
#include <lang/Ptr.h>
#include <math/OBB2D.h>
#include <math/float2x3.h>
#include <string>
#include <vector>

namespace test {

/// Answers the input-box query (or another box query, such as the visual box of a drawable) with an
/// axis-aligned rectangle in world pixels.
class Box : public ecs::Component {
public:
    static inline const ecs::TypeIdentifier TYPE{"test::Box"};

    Box(float left, float top, float right, float bottom,
        const lang::event::Event<void(math::OBB2D*, bool*)>& query = ecs::InputSystem::GET_INPUT_OBB2D)
        : m_box(math::float2x3(math::float2(1, 0), math::float2(0, 1),
                               math::float2((left + right) / 2, (top + bottom) / 2)),
                math::float2((right - left) / 2, (bottom - top) / 2)) {
        registerHandler(query, {this, &Box::answer});
    }
    lang::Identifier type() const override { return TYPE; }

private:
    void answer(math::OBB2D* box, bool* found) {
        *box = m_box;
        *found = true;
    }
    math::OBB2D m_box;
};

/// The phase of a pointer event as a word.
inline std::string phaseName(const ecs::PointerEvent& event) {
    switch (event.phase) {
    case ecs::PointerEvent::DOWN:
        return "DOWN";
    case ecs::PointerEvent::MOVE:
        return "MOVE";
    case ecs::PointerEvent::UP:
        return "UP";
    }
    return "?";
}

/// Writes "<entity> <EVENT> <phase> <pointer> in|out dx,dy" for each pointer event its entity raises,
/// and runs `onInput` for INPUT and INPUT_CONSUMED when set.
class Listener : public ecs::Component {
public:
    static inline const ecs::TypeIdentifier TYPE{"test::Listener"};

    Listener() {
        registerHandler(ecs::Input::PREVIEW, {this, &Listener::preview});
        registerHandler(ecs::Input::PREVIEW_CONSUMED, {this, &Listener::previewConsumed});
        registerHandler(ecs::Input::INPUT, {this, &Listener::input});
        registerHandler(ecs::Input::INPUT_CONSUMED, {this, &Listener::inputConsumed});
    }
    lang::Identifier type() const override { return TYPE; }

    std::function<void(ecs::PointerEvent&)> onInput;

private:
    void write(const char* what, const ecs::PointerEvent& event, bool inside) {
        journal().push_back(getEntity()->name() + " " + what + " " + phaseName(event) + " " +
                            std::to_string(event.pointerId) + (inside ? " in " : " out ") +
                            std::to_string(event.dx) + "," + std::to_string(event.dy));
    }
    void preview(ecs::PointerEvent& event, bool inside) { write("PREVIEW", event, inside); }
    void previewConsumed(ecs::PointerEvent& event, bool inside) { write("PREVIEW_CONSUMED", event, inside); }
    void input(ecs::PointerEvent& event, bool inside) {
        write("INPUT", event, inside);
        if (onInput) {
            onInput(event);
        }
    }
    void inputConsumed(ecs::PointerEvent& event, bool inside) {
        write("INPUT_CONSUMED", event, inside);
        if (onInput) {
            onInput(event);
        }
    }
};

/// An input that notes its frames and raw frames in the journal.
class FrameInput : public ecs::Input {
public:
    FrameInput() { registerHandler(ecs::InputSystem::UPDATE_RAW, {this, &FrameInput::raw}); }
    void update(float) override { journal().push_back(getEntity()->name() + " update"); }

private:
    void raw(float, const ecs::InputSystem::InputData& data) {
        journal().push_back(getEntity()->name() + " raw " + std::to_string(data.touches.size()));
    }
};

class InputTest : public SceneTest {
protected:
    void addSystems() override {
        SceneTest::addSystems();
        m_input = new ecs::InputSystem;
        m_layers = new ecs::LayerSystem;
        m_animation = new ecs::AnimationSystem;
        ecs::host::addSystem(ecs::InputSystem::TYPE, m_input.get());
        ecs::host::addSystem(ecs::LayerSystem::TYPE, m_layers.get());
        ecs::host::addSystem(ecs::AnimationSystem::TYPE, m_animation.get());
    }

    /// A new entity below `parent` (the root when null) with a box and a listener, then `input` if given.
    ecs::Entity* area(const std::string& name, ecs::Entity* parent, float left, float top, float right,
                      float bottom, ecs::Component* input = nullptr) {
        const lang::Ptr<ecs::Entity> entity = new ecs::Entity(name);
        entity->addComponent(new Box(left, top, right, bottom));
        entity->addComponent(new Listener);
        if (input) {
            entity->addComponent(input);
        }
        (parent ? parent : m_root.get())->addChild(entity.get());
        return entity.get();
    }

    /// Attaches what was added and clears the journal.
    void settle() {
        ecs::flushEntityEvents();
        journal().clear();
    }

    void began(int id, int x, int y) { m_input->touchBegan({id, x, y}); }
    void moved(int id, int x, int y) { m_input->touchMoved({id, x, y}); }
    void ended(int id, int x, int y) { m_input->touchEnded({id, x, y}); }

    /// One frame: the input pass, the logic pass of the input and animation systems, then the flush.
    void frame(float dt = 1.0f / 60) {
        m_input->call(ecs::System::UPDATE_INPUT, dt);
        m_input->call(ecs::System::UPDATE_LOGIC, dt);
        m_animation->call(ecs::System::UPDATE_LOGIC, dt);
        ecs::flushEntityEvents();
    }

    /// A tap: press in one frame, release in the next.
    void tap(int id, int x, int y) {
        began(id, x, y);
        frame();
        ended(id, x, y);
        frame();
    }

    static void setLayerDepth(const std::string& layer, int z) {
        lang::event::call(ecs::LayerSystem::SET_LAYER_Z, lang::Identifier(layer), z);
    }

    lang::Ptr<ecs::InputSystem> m_input;
    lang::Ptr<ecs::LayerSystem> m_layers;
    lang::Ptr<ecs::AnimationSystem> m_animation;
};

} // namespace test
