#pragma once

#include <algorithm>
#include <functional>
#include <lang/Log.h>
#include <utility>
#include <vector>

namespace game {

/// A set of states of which exactly one is current, each with an entry and an exit callback, and one
/// observer that hears of every state left and entered.
///
/// States are only ever added. Changing the state runs, in this order: the old state's exit callback, the
/// observer with (old state, EXIT), the observer with (new state, ENTER), the new state's entry callback.
///
/// ```
/// game::ExclusiveStateMachine<std::string> machine("idle");     // "idle" is current; nothing runs
/// machine.insertState("running");
/// machine.registerListener("running", machine.ENTER, [] { startEngine(); });
/// machine.setState("running");                                  // startEngine() runs
/// ```
///
/// The callbacks may register listeners and observers, but must not destroy the machine. Main thread only.
template <class T>
class ExclusiveStateMachine {
public:
    /// What happens to a state.
    enum Event : int { ENTER = 0, EXIT = 1 };

    using Callback = std::function<void()>;
    using Observer = std::function<void(const T&, Event)>;

    /// A state: its value with its entry and exit callbacks, each empty until a listener is registered.
    struct State {
        T value;
        Callback enter;
        Callback exit;

        explicit State(const T& state) : value(state) {}
    };

    /// A machine whose one state, `initial`, is current. No callback runs.
    explicit ExclusiveStateMachine(const T& initial) : m_current(initial) { m_states.emplace_back(initial); }

    ExclusiveStateMachine(const ExclusiveStateMachine&) = delete;
    ExclusiveStateMachine& operator=(const ExclusiveStateMachine&) = delete;

    /// Leaves the current state: runs its exit callback, then tells the observer (current, EXIT).
    ~ExclusiveStateMachine() {
        if (State* current = find(m_current)) {
            run(current->exit);
        }
        if (m_observer) {
            const Observer observer = m_observer;
            observer(m_current, EXIT);
        }
    }

    /// The current state.
    const T& currentState() const { return m_current; }

    /// The states in insertion order.
    const std::vector<State>& states() const { return m_states; }

    /// True when `state` is one of the states.
    bool hasState(const T& state) const {
        return std::any_of(m_states.begin(), m_states.end(),
                           [&state](const State& s) { return s.value == state; });
    }

    /// The record of `state`, appended with empty callbacks when the state is new. The reference stays
    /// valid until the next state is inserted.
    State& insertState(const T& state) {
        if (State* known = find(state)) {
            return *known;
        }
        m_states.emplace_back(state);
        return m_states.back();
    }

    /// Makes `state` current: the exit callback of the current state, the observer with (current, EXIT)
    /// and (state, ENTER), then the entry callback of `state`.
    /// @return true when the state changed; false, with nothing run, when `state` is current or is not a
    ///         state.
    bool setState(const T& state) {
        if (state == m_current || !find(state)) {
            return false;
        }
        if (State* current = find(m_current)) {
            run(current->exit);
        }
        if (m_observer) {
            const Observer observer = m_observer;
            observer(m_current, EXIT);
            m_current = state;
            if (m_observer) {
                const Observer next = m_observer;
                next(m_current, ENTER);
            }
        } else {
            m_current = state;
        }
        if (State* entered = find(state)) {
            run(entered->enter);
        }
        return true;
    }

    /// Replaces the observer: the old one, when set, hears (current, EXIT); the new one, when not empty,
    /// hears (current, ENTER) at once.
    void registerObserver(const Observer& observer) {
        if (m_observer) {
            const Observer old = m_observer;
            old(m_current, EXIT);
        }
        m_observer = observer;
        if (m_observer) {
            const Observer next = m_observer;
            next(m_current, ENTER);
        }
    }

    /// Sets the entry (ENTER) or exit (EXIT) callback of `state`; an unknown state is ignored. An entry
    /// callback given to the current state runs at once; an exit callback given to the current state first
    /// runs the exit callback it replaces, if any.
    void registerListener(const T& state, Event event, const Callback& callback) {
        State* record = find(state);
        if (!record) {
            return;
        }
        if (event == EXIT) {
            if (state == m_current && record->exit) {
                run(record->exit);
                record = find(state);
            }
            record->exit = callback;
        } else if (event == ENTER) {
            record->enter = callback;
            if (state == m_current && callback) {
                run(callback);
            }
        }
    }

    /// "ENTER" or "EXIT"; any other value logs the error "ExclusiveStateMachine::getEventName( %d ) - Given
    /// value is not enumerated. (Or this function is not up to date)" and gives "<fail>".
    static const char* getEventName(Event event) {
        switch (event) {
        case ENTER:
            return "ENTER";
        case EXIT:
            return "EXIT";
        }
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "ExclusiveStateMachine::getEventName( %d ) - Given value is not enumerated. (Or this "
                       "function is not up to date)",
                       static_cast<int>(event));
        return "<fail>";
    }

private:
    State* find(const T& state) {
        const auto found = std::find_if(m_states.begin(), m_states.end(),
                                        [&state](const State& s) { return s.value == state; });
        return found == m_states.end() ? nullptr : &*found;
    }

    /// Runs a copy: the callback may replace itself while it runs.
    static void run(const Callback& callback) {
        if (callback) {
            const Callback copy = callback;
            copy();
        }
    }

    T m_current;
    std::vector<State> m_states;
    Observer m_observer;
};

} // namespace game
