#pragma once

#include <cstddef>
#include <ecs/Component.h>
#include <lang/Event.h>
#include <lang/Ptr.h>
#include <unordered_map>
#include <vector>

namespace gr {
class Context;
}

namespace ecs {

/// The base of the process-wide services that components join while attached (tags, layout, input,
/// drawing, animation, resources...).
///
/// A system is itself a component, held by the host under its type identifier (ecs::host::addSystem). It
/// keeps the components that joined it, in joining order, and receives the four frame passes as events
/// delivered with ecs::Component::call, to which it subscribes with registerHandler:
///
/// ```
/// class Spinner : public ecs::System {
/// public:
///     Spinner() { registerHandler(UPDATE_LOGIC, {this, &Spinner::update}); }
///     ...
/// };
/// for (const auto& [type, system] : ecs::host::getSystems()) {
///     system->call(ecs::System::UPDATE_LOGIC, dt);
/// }
/// ```
///
/// Main thread only.
class System : public Component {
public:
    /// The input pass, first in each update, with the frame's seconds.
    static const lang::event::Event<void(float)> UPDATE_INPUT;
    /// The logic pass, after the input pass.
    static const lang::event::Event<void(float)> UPDATE_LOGIC;
    /// The pass after the state update and the event flush (the layout pass).
    static const lang::event::Event<void(float)> UPDATE_PRE_RENDER;
    /// The draw pass, with the render context.
    static const lang::event::Event<void(gr::Context*)> UPDATE_RENDER;

    System() = default;
    /// A system that still has joined components logs the WARNING "Destructing system with %zd attached
    /// components, detaching..." under the tag "System", then, from the last joined to the first, clears
    /// their entries for this system (without calling remove) and releases them.
    ~System() override;

    /// Appends a reference to `component` to the joined list, also when it is there already. Systems that
    /// keep their own indexes override both operations and call the base.
    virtual void add(Component* component);
    /// Erases every reference to `component` from the joined list. It is looked for from the end of the
    /// list, where the last to join are, and those joined after it move up by one.
    virtual void remove(Component* component);

    /// The joined components, in joining order.
    const std::vector<lang::Ptr<Component>>& components() const { return m_components; }

protected:
    /// Delivers `event` with `args` to each joined component alone (Component::call), in joining order.
    /// The list is read afresh at each step, so components that join during the walk are reached in the
    /// same walk; each component is held while it runs, as its handler may make it leave.
    template <class Sig, class... Args>
    void callEach(const lang::event::Event<Sig>& event, Args&&... args) {
        for (std::size_t i = 0; i < m_components.size(); ++i) {
            const lang::Ptr<Component> component = m_components[i];
            component->call(event, args...);
        }
    }

private:
    std::vector<lang::Ptr<Component>> m_components;
    std::unordered_map<const Component*, std::size_t> m_entries; // how often each joined component is listed
};

} // namespace ecs
