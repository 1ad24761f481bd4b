#pragma once

#include "core/Singleton.h"

#include <algorithm>
#include <ecs/Entity.h>
#include <functional>
#include <lang/EventLink.h>
#include <lang/FastDelegate.h>
#include <lang/Ptr.h>
#include <lang/WeakPtr.h>
#include <map>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

/// The screens of the application as a tree of states, and the moves between them.
///
/// Each screen is a class `T` derived from `GameStateManager::State<T>`. The manager makes and deletes
/// screens through one factory per registered class, keeps the chain of live screens from the root down to
/// the one on top, and moves between screens when someone names an event ("BACK", "SCAN"...). A screen with a
/// parent lives on top of it (the main screen stays alive under its bars), and an event that the screen on
/// top does not know is looked up in its ancestors.
///
/// ```
/// GameStateManager manager;
/// manager.registerState<SplashState>();          // the first class registered is shown first
/// manager.registerState<MainState>();
/// manager.setParent<MainVoteState, MainState>(); // the vote bar lives on top of the main screen
/// manager.addTransition<SplashState, MainState>("SKIP");
/// manager.update(dt);                             // builds SplashState
/// manager.applyTransition("SKIP");               // nothing moves yet...
/// manager.update(dt);                             // ...until the next update
/// ```
///
/// Opening a screen logs "> Name" and sends the analytics event "page_viewed" with "page" = Name; closing it
/// logs "< Name". An event that no screen of the chain knows is ignored without a trace.
///
/// Exactly one manager lives at a time (`Singleton<GameStateManager>::m_instance`). Main thread only.
class GameStateManager {
public:
    /// A live screen.
    class IState {
    public:
        /// Called once per frame on the screen on top only.
        virtual void update(float dt) = 0;
        virtual ~IState() = default;
    };

    /// Makes and deletes the one screen of a class.
    class FactoryBase {
    public:
        virtual ~FactoryBase() = default;
        /// A new screen.
        virtual IState* create() = 0;
        /// Deletes the live screen, if there is one.
        virtual void destroy() = 0;

        /// The factory of the screen this one lives on top of; null for a root. Not owned.
        FactoryBase* parent = nullptr;
    };

    /// The factory of the screen class `T`.
    template <class T>
    class Factory : public FactoryBase, public Singleton<Factory<T>> {
    public:
        ~Factory() override { Singleton<Factory<T>>::m_instance = nullptr; }

        IState* create() override {
            T* screen = new T();
            // Set once the screen stands: a pointer to a screen that is still being built is no screen yet.
            Singleton<T>::m_instance = screen;
            return screen;
        }

        void destroy() override { delete Singleton<T>::m_instance; }
    };

    /// The base of the screen class `T` (which derives from `State<T>`).
    ///
    /// Building one logs "> T" and sends "page_viewed" {"page": "T"}; the screen's own constructor then
    /// builds its page in the scene (screens::buildFullScreenPage), sets `m_root` and fills `m_handles`. The
    /// factory sets `Singleton<T>::m_instance` once the screen's constructor has returned. Deleting the
    /// screen, after its own destructor ran, logs "< T", removes the attach handlers it registered, detaches
    /// `m_root` with detachEntity() (the page and whatever hangs below it leave the scene), ends the
    /// subscriptions and sets `Singleton<T>::m_instance` to null.
    template <class T>
    class State : public IState, public Singleton<T> {
    public:
        State();
        ~State() override;
        State(const State&) = delete;
        State& operator=(const State&) = delete;

        /// Does nothing; screens with work to do each frame override it.
        void update(float) override {}

        /// Registers `handler` as an attach handler of `entity` (ecs::Entity::registerAttachHandler, tag ""),
        /// for as long as this screen lives: the screen's destructor removes it. A page that is built and
        /// closed within one frame still attaches at that frame's flush, and its handler must not call into
        /// the screen that is gone. Screens register the handlers of their page, prompts and bars this way:
        ///
        /// ```
        /// registerAttachHandler(m_root, {this, &InfoState::onUIAttach});
        /// ```
        void registerAttachHandler(ecs::Entity* entity,
                                   const lang::FastDelegate<void(ecs::Entity*)>& handler) {
            entity->registerAttachHandler(handler);
            m_attachHandlers.erase(
                std::remove_if(m_attachHandlers.begin(), m_attachHandlers.end(),
                               [](const auto& registered) { return !registered.first.lock(); }),
                m_attachHandlers.end());
            m_attachHandlers.emplace_back(entity, handler);
        }

        // Public, as other screens reach them through the singleton (a bar puts itself into the main
        // screen's page).
        /// The event subscriptions of the screen; they end with it.
        std::vector<lang::Ptr<lang::event::Link>> m_handles;
        /// The root of the screen's page in the scene (the scene owns it); null until the screen sets it. A
        /// bar of the main screen sets it to its bar, which lives inside the main screen's page.
        ecs::Entity* m_root = nullptr;

    private:
        std::string m_name;
        /// The attach handlers registered through registerAttachHandler, with their entities; held weakly, so
        /// that a closed popup does not live on for the list's sake.
        std::vector<std::pair<lang::WeakPtr<ecs::Entity>, lang::FastDelegate<void(ecs::Entity*)>>>
            m_attachHandlers;
    };

    /// For a source screen's factory, the destination of each event it knows.
    using TransitionTable = std::map<FactoryBase*, std::map<std::string, FactoryBase*>>;

    /// Becomes `Singleton<GameStateManager>::m_instance`.
    GameStateManager();
    /// Closes the live screens, top first, and deletes the factories.
    ~GameStateManager();
    GameStateManager(const GameStateManager&) = delete;
    GameStateManager& operator=(const GameStateManager&) = delete;

    /// Registers the screen class `T`, with no parent. The first class registered is the first screen shown,
    /// so it must have no parent.
    template <class T>
    void registerState();

    /// Makes `Parent` the screen that `Child` lives on top of. Both must be registered.
    template <class Child, class Parent>
    void setParent() {
        Singleton<Factory<Child>>::m_instance->parent = Singleton<Factory<Parent>>::m_instance;
    }

    /// Enters the move from `From` to `To` on `event`; entering the same source and event again replaces the
    /// destination. Both must be registered.
    template <class From, class To>
    void addTransition(const std::string& event) {
        m_transitions[Singleton<Factory<From>>::m_instance][event] = Singleton<Factory<To>>::m_instance;
    }

    /// Asks for the move that `event` names, resolved from the last screen asked for (or the screen on top
    /// when nothing is pending) and then from its ancestors. The move happens at the next update(); an event
    /// that no screen of the chain knows changes nothing.
    void applyTransition(const std::string& event);

    /// Resolves `event` from `factory` up its parents and, when found, queues the destination.
    void applyTransitionHelper(const std::string& event, FactoryBase* factory);

    /// Makes the moves asked for since the last update, in order, then updates the screen on top.
    /// The first update builds the first registered screen.
    void update(float dt);

    /// The live screens, root first, the one on top last.
    const std::vector<IState*>& liveStates() const { return m_liveStates; }

    /// The factories of the registered screen classes, in registration order.
    const std::vector<FactoryBase*>& factories() const { return m_factories; }

    /// The moves entered with addTransition().
    const TransitionTable& transitions() const { return m_transitions; }

    /// The current target followed by the screens asked for since the last update; before the first update,
    /// the first screen registered alone.
    const std::vector<FactoryBase*>& queuedTargets() const { return m_queuedTargets; }

    /// The name of `T` for logs and analytics: "MainState" for the class MainState.
    template <class T>
    static std::string getConsistentTypename();

private:
    /// `factory` and its ancestors, `factory` first.
    static std::vector<FactoryBase*> chainOf(FactoryBase* factory);
    /// Closes the screens of `from` that `to` does not share and opens those of `to`.
    void move(FactoryBase* from, FactoryBase* to);

    std::vector<IState*> m_liveStates;
    std::vector<FactoryBase*> m_factories;
    TransitionTable m_transitions;
    /// The current target followed by the targets asked for since the last update.
    std::vector<FactoryBase*> m_queuedTargets;
};

/// Takes a closing screen's page out of the scene: detaches `entity` from its parent and tells the page
/// detach listener, which abandons whatever the page was doing across frames (a drag in progress).
void detachEntity(ecs::Entity* entity);

/// Sets the function that detachEntity() calls after each detach; an empty one removes it.
void setPageDetachListener(std::function<void()> listener);

namespace gamestate::detail {
/// "> name" or "< name" at INFO, and "page_viewed" when a screen opens.
void announceOpened(const std::string& name);
void announceClosed(const std::string& name);
/// The name of a type from its mangled name without the leading length digits.
std::string consistentTypename(const char* mangled);
} // namespace gamestate::detail

template <class T>
GameStateManager::State<T>::State() : m_name(getConsistentTypename<T>()) {
    gamestate::detail::announceOpened(m_name);
}

template <class T>
GameStateManager::State<T>::~State() {
    gamestate::detail::announceClosed(m_name);
    for (const auto& [entity, handler] : m_attachHandlers) {
        if (const lang::Ptr<ecs::Entity> alive = entity.lock()) {
            alive->removeAttachHandler(handler);
        }
    }
    m_attachHandlers.clear();
    if (m_root) {
        detachEntity(m_root);
        m_root = nullptr;
    }
    m_handles.clear();
    Singleton<T>::m_instance = nullptr;
}

template <class T>
void GameStateManager::registerState() {
    auto* factory = new Factory<T>();
    Singleton<Factory<T>>::m_instance = factory;
    m_factories.push_back(factory);
    if (m_queuedTargets.empty()) {
        m_queuedTargets.push_back(factory);
    }
}

template <class T>
std::string GameStateManager::getConsistentTypename() {
    return gamestate::detail::consistentTypename(typeid(T).name());
}
