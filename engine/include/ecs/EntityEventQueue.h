#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <memory>
#include <vector>

/// The entity-event queues: the lifecycle steps of entities and components (see ecs::Entity) wait here until
/// the frame's flush runs them, so that within one flush all attaching comes before listening, listening
/// before starting, and stopping before detaching.
namespace ecs {

/// The seven queues, by the steps they hold.
enum EntityEventQueue : int {
    ENTITY_QUEUE_ATTACH = 0,        ///< entity attach; component attach (but ecs::EntityEvent's)
    ENTITY_QUEUE_LISTEN_ATTACH = 1, ///< entity and component listen-attach
    ENTITY_QUEUE_START = 2,         ///< entity and component start
    ENTITY_QUEUE_DETACH = 3,        ///< moves, entity detach requests, entity and component detach
    ENTITY_QUEUE_LISTEN_DETACH = 4, ///< entity and component listen-detach
    ENTITY_QUEUE_STOP = 5,          ///< entity and component stop
    ENTITY_QUEUE_HANDLERS = 6,      ///< attach of ecs::EntityEvent components
    ENTITY_QUEUE_COUNT = 7,
};

/// One queued call: either a delivery that holds up to three scene objects (what the lifecycle steps
/// queue, kept without a heap block of its own) or any function. Small, as a flush moves each call of a
/// large scene through memory more than once.
class EntityEventCall {
public:
    /// Delivers the arguments as `deliver` knows them; `held` are the references the call keeps.
    using Deliver = void (*)(const void* subject, lang::Object* const* held);
    static constexpr std::size_t MAX_HELD = 3;

    EntityEventCall() = default;
    /// Runs `call`.
    EntityEventCall(std::function<void()> call)
        : m_function(std::make_unique<std::function<void()>>(std::move(call))) {}
    /// Runs `deliver(subject, held)`, holding a reference to each non-null element of `held` (the first
    /// MAX_HELD) until the call is destroyed. `entityFirst` tells that the first of `held` is an
    /// ecs::Entity, whose components the call is about to touch as well.
    EntityEventCall(Deliver deliver, const void* subject, std::initializer_list<lang::Object*> held,
                    bool entityFirst = false);

    /// Runs the call.
    void operator()() const;

    /// The three stages in which a pass asks the processor, some calls ahead, to start loading what a call
    /// is about to touch, each stage reading only what the one before loaded: the objects the call holds,
    /// then the component list of its entity, then those components.
    void prefetchHeld() const;
    void prefetchComponentList() const;
    void prefetchComponents() const;

private:
    Deliver m_deliver = nullptr;
    const void* m_subject = nullptr;
    lang::Ptr<lang::Object> m_held[MAX_HELD];
    std::unique_ptr<std::function<void()>> m_function; // null for a delivery
    bool m_entityFirst = false;
};

/// One queue: the calls appended since its last pass, and the calls of the pass under way.
class EntityEventQueueImpl {
public:
    /// Passes of one flush after which the depth warning is logged.
    static constexpr int WARNING_PASSES = 10;
    /// Passes after which a flush gives up and leaves the remaining calls for the next flush.
    static constexpr int MAX_PASSES = 100;

    /// Appends `call` for the next pass. Any thread.
    void add(EntityEventCall call);

    /// One pass: takes over the appended calls and runs them in order. Calls appended meanwhile wait for
    /// the next pass; a pass started from inside a running call continues the same walk, so each call runs
    /// once. A call that throws ends the pass: the exception propagates and the next pass resumes after it.
    /// @return the number of calls appended while the pass ran.
    std::size_t process();

    /// Passes until one appends nothing. After ten passes that still left calls, the WARNING "Attach/Detach
    /// event queue flush depth exceeded %zd" is logged with 10 under the tag "flushEvents"; after
    /// MAX_PASSES it stops, logs an ERROR and leaves the remaining calls for the next flush.
    /// @return true when the queue was left empty.
    bool flushEvents();

    /// True when calls wait: appended ones or those of a pass that an exception ended.
    bool hasCalls() const;

private:
    mutable lang::Mutex m_mutex; // guards m_incoming
    std::vector<EntityEventCall> m_incoming;
    std::vector<EntityEventCall> m_processing;
    std::size_t m_next = 0;
};

/// Appends `call` to queue `queue`. Any thread.
void addQueue(EntityEventQueue queue, std::function<void()> call);
/// Appends `call` to queue `queue`. Any thread.
void addQueue(EntityEventQueue queue, EntityEventCall call);

/// Times one drain may go back to an earlier step before it gives up.
constexpr int MAX_FLUSH_ROUNDS = 100;

/// Drains the seven queues in their fixed order until all are empty:
/// 1. attach (0), then listen-attach (1), then the ecs::EntityEvent attaches (6), then start (2), going
///    back to the attach queue whenever a queue flushed before the current one has calls again; so every
///    attach of the drain comes before any listen-attach, and every listen-attach (an ecs::EntityEvent's
///    own included) before any start; each time the attach queue is drained, the host's
///    ecs::BundleSystem (when it has one) announces the bundles that attached (flushAttachedBundles), and
///    the attach queue runs again for what they built;
/// 2. stop (5) and listen-detach (4) until the stop queue stays empty, then one pass of detach (3), back to
///    stop and listen-detach when that pass queued stops, and one more pass of detach, back to them when
///    that one queued anything;
/// 3. back to 1 while any queue has calls (a moved subtree attaches again).
///
/// A cascade that does not settle is cut off: a queue that needs more than
/// EntityEventQueueImpl::MAX_PASSES passes, or a drain that goes back MAX_FLUSH_ROUNDS times, logs an
/// ERROR under the tag "flushEvents" and leaves its remaining calls for the next flush. Exceptions from
/// the steps propagate. Main thread only.
void flushEntityEvents();

/// The same as flushEntityEvents.
void flushAttachDetachEvents();

namespace detail {
/// The queue `queue` of the process.
EntityEventQueueImpl& entityEventQueue(EntityEventQueue queue);
} // namespace detail

} // namespace ecs
