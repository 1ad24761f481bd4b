#include <array>
#include <ecs/BundleSystem.h>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/EntityLifecycle.h>
#include <ecs/Host.h>
#include <initializer_list>
#include <iterator>
#include <lang/Log.h>
#include <lang/MutexLock.h>
#include <type_traits>
#include <utility>

namespace ecs {
namespace {

/// How many calls lie between the stages of loading ahead (EntityEventCall::prefetchHeld and the next).
constexpr std::size_t PREFETCH_AHEAD = 6;
/// How many cache lines of an object, and how many components of an entity, are loaded ahead.
constexpr std::size_t PREFETCH_LINES = 4;

void prefetchLines(const void* object, std::size_t lines) {
    for (std::size_t i = 0; i < lines; ++i) {
        __builtin_prefetch(static_cast<const char*>(object) + 64 * i);
    }
}

using Queues = std::array<EntityEventQueueImpl, ENTITY_QUEUE_COUNT>;

/// The queues, made at their first use together with the subscriptions of the steps they deliver. Never
/// destroyed: calls still queued at exit hold scene objects that must not be torn down after the
/// process-wide tables they use.
Queues& queues() {
    detail::listenToLifecycleSteps();
    static Queues* const instance = new Queues;
    return *instance;
}

EntityEventQueueImpl& queue(EntityEventQueue which) {
    return queues()[static_cast<std::size_t>(which)];
}

bool anyHasCalls(std::initializer_list<EntityEventQueue> which) {
    for (EntityEventQueue q : which) {
        if (queue(q).hasCalls()) {
            return true;
        }
    }
    return false;
}

} // namespace

EntityEventCall::EntityEventCall(Deliver deliver, const void* subject,
                                 std::initializer_list<lang::Object*> held, bool entityFirst)
    : m_deliver(deliver), m_subject(subject) {
    std::size_t i = 0;
    for (auto object = held.begin(); object != held.end() && i < MAX_HELD; ++object) {
        m_held[i++] = *object;
    }
    m_entityFirst = entityFirst && m_held[0];
}

void EntityEventCall::prefetchHeld() const {
    for (std::size_t i = 0; i < 2; ++i) {
        if (const lang::Object* object = m_held[i].get()) {
            prefetchLines(object, PREFETCH_LINES);
        }
    }
}

void EntityEventCall::prefetchComponentList() const {
    if (m_entityFirst) {
        __builtin_prefetch(static_cast<const Entity*>(m_held[0].get())->components().data());
    }
}

void EntityEventCall::prefetchComponents() const {
    if (!m_entityFirst) {
        return;
    }
    const std::vector<lang::Ptr<Component>>& components =
        static_cast<const Entity*>(m_held[0].get())->components();
    for (std::size_t i = 0; i < components.size() && i < PREFETCH_LINES; ++i) {
        prefetchLines(components[i].get(), PREFETCH_LINES);
    }
}

void EntityEventCall::operator()() const {
    if (m_deliver) {
        lang::Object* const held[MAX_HELD] = {m_held[0].get(), m_held[1].get(), m_held[2].get()};
        m_deliver(m_subject, held);
    } else if (m_function && *m_function) {
        (*m_function)();
    }
}

void EntityEventQueueImpl::add(EntityEventCall call) {
    const lang::MutexLock lock(m_mutex);
    m_incoming.push_back(std::move(call));
}

std::size_t EntityEventQueueImpl::process() {
    {
        const lang::MutexLock lock(m_mutex);
        if (m_processing.empty()) {
            m_processing.swap(m_incoming);
        } else {
            std::move(m_incoming.begin(), m_incoming.end(), std::back_inserter(m_processing));
            m_incoming.clear();
        }
    }
    // Indexed afresh each time: a pass started from inside a call appends to the list and walks it on.
    while (m_next < m_processing.size()) {
        // The scene objects of a long queue lie all over the heap: the loads of those a few calls ahead
        // overlap with the calls that run meanwhile.
        const std::size_t size = m_processing.size();
        if (m_next + 3 * PREFETCH_AHEAD < size) {
            m_processing[m_next + 3 * PREFETCH_AHEAD].prefetchHeld();
        }
        if (m_next + 2 * PREFETCH_AHEAD < size) {
            m_processing[m_next + 2 * PREFETCH_AHEAD].prefetchComponentList();
        }
        if (m_next + PREFETCH_AHEAD < size) {
            m_processing[m_next + PREFETCH_AHEAD].prefetchComponents();
        }
        const EntityEventCall call = std::move(m_processing[m_next]);
        ++m_next;
        call();
    }
    m_processing.clear();
    m_next = 0;
    const lang::MutexLock lock(m_mutex);
    // The next appends go to the larger storage, so that a queue refilled to the same size each frame
    // stops growing after its first frame.
    if (m_processing.capacity() > m_incoming.capacity()) {
        std::move(m_incoming.begin(), m_incoming.end(), std::back_inserter(m_processing));
        m_incoming.clear();
        m_processing.swap(m_incoming);
    }
    return m_incoming.size();
}

bool EntityEventQueueImpl::flushEvents() {
    int passes = 1;
    for (std::size_t queued = process(); queued > 0; queued = process(), ++passes) {
        if (passes == WARNING_PASSES) {
            lang::log::log("flushEvents", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                           "Attach/Detach event queue flush depth exceeded %zd",
                           static_cast<std::make_signed_t<std::size_t>>(WARNING_PASSES));
        }
        if (passes == MAX_PASSES) {
            lang::log::log("flushEvents", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Attach/Detach event queue still queues calls after %d passes; %zu calls wait for "
                           "the next flush",
                           MAX_PASSES, queued);
            return false;
        }
    }
    return true;
}

bool EntityEventQueueImpl::hasCalls() const {
    const lang::MutexLock lock(m_mutex);
    return !m_incoming.empty() || m_next < m_processing.size();
}

void addQueue(EntityEventQueue which, std::function<void()> call) {
    queue(which).add(EntityEventCall(std::move(call)));
}

void addQueue(EntityEventQueue which, EntityEventCall call) {
    queue(which).add(std::move(call));
}

void flushEntityEvents() {
    enum Step { ATTACH, LISTEN_ATTACH, HANDLERS, START, STOP, DETACH_FIRST, DETACH_SECOND };

    auto* const bundles = dynamic_cast<BundleSystem*>(host::getSystem(BundleSystem::TYPE));
    int rounds = 0;
    Step step = ATTACH;
    for (;;) {
        Step next;
        switch (step) {
        case ATTACH:
            if (!queue(ENTITY_QUEUE_ATTACH).flushEvents()) {
                return;
            }
            // The bundles that attached hear of it before any listen-attach step; what they build attaches
            // first.
            if (bundles && bundles->flushAttachedBundles() > 0 && anyHasCalls({ENTITY_QUEUE_ATTACH})) {
                next = ATTACH;
                break;
            }
            next = LISTEN_ATTACH;
            break;
        case LISTEN_ATTACH:
            if (!queue(ENTITY_QUEUE_LISTEN_ATTACH).flushEvents()) {
                return;
            }
            next = anyHasCalls({ENTITY_QUEUE_ATTACH}) ? ATTACH : HANDLERS;
            break;
        case HANDLERS:
            // The handler components' own listen-attach steps come before any start.
            if (!queue(ENTITY_QUEUE_HANDLERS).flushEvents()) {
                return;
            }
            next = anyHasCalls({ENTITY_QUEUE_ATTACH, ENTITY_QUEUE_LISTEN_ATTACH}) ? ATTACH : START;
            break;
        case START:
            if (!queue(ENTITY_QUEUE_START).flushEvents()) {
                return;
            }
            next = anyHasCalls({ENTITY_QUEUE_ATTACH, ENTITY_QUEUE_LISTEN_ATTACH, ENTITY_QUEUE_HANDLERS})
                       ? ATTACH
                       : STOP;
            break;
        case STOP:
            if (!queue(ENTITY_QUEUE_STOP).flushEvents() || !queue(ENTITY_QUEUE_LISTEN_DETACH).flushEvents()) {
                return;
            }
            next = anyHasCalls({ENTITY_QUEUE_STOP}) ? STOP : DETACH_FIRST;
            break;
        case DETACH_FIRST:
            queue(ENTITY_QUEUE_DETACH).process();
            next = anyHasCalls({ENTITY_QUEUE_STOP}) ? STOP : DETACH_SECOND;
            break;
        case DETACH_SECOND:
            if (queue(ENTITY_QUEUE_DETACH).process() > 0) {
                next = STOP;
            } else if (anyHasCalls({ENTITY_QUEUE_ATTACH, ENTITY_QUEUE_LISTEN_ATTACH, ENTITY_QUEUE_START,
                                    ENTITY_QUEUE_DETACH, ENTITY_QUEUE_LISTEN_DETACH, ENTITY_QUEUE_STOP,
                                    ENTITY_QUEUE_HANDLERS})) {
                next = ATTACH; // a moved subtree attaches again, or a step queued more work
            } else {
                return;
            }
            break;
        }
        if (next <= step && ++rounds == MAX_FLUSH_ROUNDS) {
            lang::log::log(
                "flushEvents", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                "Attach/Detach events still queue more after %d rounds; they wait for the next flush",
                MAX_FLUSH_ROUNDS);
            return;
        }
        step = next;
    }
}

void flushAttachDetachEvents() {
    flushEntityEvents();
}

EntityEventQueueImpl& detail::entityEventQueue(EntityEventQueue which) {
    return queue(which);
}

} // namespace ecs
