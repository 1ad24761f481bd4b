#pragma once

#include <cstddef>
#include <cstdint>
#include <ecs/Component.h>
#include <ecs/PointerIndex.h>
#include <lang/Event.h>
#include <lang/Ptr.h>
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
    /// keep their own indexes override both operations and call the base. Amortised O(1).
    virtual void add(Component* component);
    /// Erases every reference to `component` from the joined list; those joined after it keep their order.
    /// O(1) amortised for a component joined once: its entry is emptied where it stands and the list is
    /// closed up once a good part of it is empty, or when it is next read through components().
    virtual void remove(Component* component);

    /// The joined components, in joining order. While callEach walks the list, the entries of components
    /// that left during the walk stay, empty (null), until the walk ends.
    const std::vector<lang::Ptr<Component>>& components() const;

protected:
    /// Delivers `event` with `args` to each joined component alone (Component::call), in joining order.
    /// The list is read afresh at each step, so components that join during the walk are reached in the
    /// same walk and those that leave before their turn are not; each component is held while it runs, as
    /// its handler may make it leave.
    template <class Sig, class... Args>
    void callEach(const lang::event::Event<Sig>& event, Args&&... args) {
        const Walk walk(*this);
        for (std::size_t i = 0; i < m_components.size(); ++i) {
            const lang::Ptr<Component> component = m_components[i];
            if (component) {
                component->call(event, args...);
            }
        }
    }

private:
    /// Where a joined component stands: its latest entry and how many entries it has. Narrow, so that the
    /// index of a large system stays small.
    struct Entries {
        std::uint32_t latest;
        std::uint32_t count;
    };

    /// Keeps the list's entries in place while callEach walks it.
    class Walk {
    public:
        explicit Walk(System& system) : m_system(system) { ++m_system.m_walks; }
        ~Walk();
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

    private:
        System& m_system;
    };

    /// Closes up the emptied entries, unless a walk is under way.
    void closeUp() const;

    mutable std::vector<lang::Ptr<Component>> m_components;
    /// Where each joined component stands, for those that do not keep their place themselves: a component
    /// with one entry here keeps its place (ecs::KeptPlace) when no other system does.
    mutable PointerIndex<Component, Entries> m_entries;
    mutable std::size_t m_emptied = 0; // entries emptied by remove and not yet closed up
    int m_walks = 0;
};

} // namespace ecs
