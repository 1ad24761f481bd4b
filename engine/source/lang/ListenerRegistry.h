#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace lang::detail {

/// A set of listener pointers, ordered by address, that any thread may change while others deliver to it.
///
/// Each delivery runs over an immutable snapshot of the set, so a change never disturbs a delivery in
/// progress and no lock is held while listeners run. remove() returns only once no other thread is still
/// delivering over a snapshot that holds the removed listener, so its owner may then destroy it. A delivery
/// on the removing thread itself (a listener that removes a listener) is not waited for.
template <class Listener>
class ListenerRegistry {
public:
    /// Adds `listener` unless it is present.
    void add(Listener* listener) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::vector<Listener*>& current = listeners();
        const auto position =
            std::lower_bound(current.begin(), current.end(), listener, std::less<Listener*>());
        if (position != current.end() && *position == listener)
            return;
        auto next = std::make_unique<Snapshot>();
        next->listeners.reserve(current.size() + 1);
        next->listeners.assign(current.begin(), position);
        next->listeners.push_back(listener);
        next->listeners.insert(next->listeners.end(), position, current.end());
        replace(std::move(next));
    }

    /// Removes `listener` if present and waits until other threads have stopped delivering to it.
    void remove(Listener* listener) {
        std::unique_lock<std::mutex> lock(m_mutex);
        const std::vector<Listener*>& current = listeners();
        const auto position =
            std::lower_bound(current.begin(), current.end(), listener, std::less<Listener*>());
        if (position == current.end() || *position != listener)
            return;
        std::unique_ptr<Snapshot> next;
        if (current.size() > 1) {
            next = std::make_unique<Snapshot>();
            next->listeners.assign(current.begin(), position);
            next->listeners.insert(next->listeners.end(), position + 1, current.end());
        }
        replace(std::move(next));
        m_released.wait(lock, [this] { return onlyThisThreadDelivers(); });
    }

    /// True when no listener is registered; a lock-free test for the hooks' fast path.
    bool empty() const { return !m_hasListeners.load(std::memory_order_acquire); }

    /// Calls `deliver(listener)` for each listener of the current set, in address order, on the calling
    /// thread. An exception from `deliver` ends the delivery and propagates.
    template <class Deliver>
    void forEach(Deliver&& deliver) {
        Snapshot* snapshot = acquire();
        if (snapshot == nullptr)
            return;
        Release release{*this, {snapshot, t_innermost}};
        t_innermost = &release.delivery;
        for (Listener* listener : snapshot->listeners)
            deliver(listener);
    }

private:
    struct Snapshot {
        std::vector<Listener*> listeners;
        int deliveries = 0; // guarded by m_mutex
    };

    // One delivery running on this thread, linked to the one it runs inside.
    struct Delivery {
        Snapshot* snapshot;
        Delivery* outer;
    };

    struct Release {
        ListenerRegistry& registry;
        Delivery delivery;
        ~Release() {
            t_innermost = delivery.outer;
            registry.release(delivery.snapshot);
        }
    };

    const std::vector<Listener*>& listeners() const {
        static const std::vector<Listener*> none;
        return m_current ? m_current->listeners : none;
    }

    // Makes `next` (null for an empty set) current; the old snapshot stays alive while deliveries use it.
    void replace(std::unique_ptr<Snapshot> next) {
        if (m_current && m_current->deliveries > 0)
            m_retired.push_back(std::move(m_current));
        m_current = std::move(next);
        m_hasListeners.store(m_current != nullptr, std::memory_order_release);
    }

    Snapshot* acquire() {
        std::lock_guard<std::mutex> lock(m_mutex);
        Snapshot* snapshot = m_current.get();
        if (snapshot != nullptr)
            ++snapshot->deliveries;
        return snapshot;
    }

    void release(Snapshot* snapshot) {
        std::lock_guard<std::mutex> lock(m_mutex);
        --snapshot->deliveries;
        if (snapshot == m_current.get())
            return;
        if (snapshot->deliveries == 0)
            m_retired.erase(std::find_if(m_retired.begin(), m_retired.end(), [snapshot](const auto& retired) {
                return retired.get() == snapshot;
            }));
        m_released.notify_all();
    }

    // Whether every delivery still running over a retired snapshot belongs to the calling thread.
    bool onlyThisThreadDelivers() const {
        return std::all_of(m_retired.begin(), m_retired.end(), [](const auto& retired) {
            int own = 0;
            for (const Delivery* delivery = t_innermost; delivery != nullptr; delivery = delivery->outer)
                own += delivery->snapshot == retired.get();
            return retired->deliveries == own;
        });
    }

    std::mutex m_mutex;
    std::condition_variable m_released;
    std::unique_ptr<Snapshot> m_current;
    std::vector<std::unique_ptr<Snapshot>> m_retired;
    std::atomic<bool> m_hasListeners{false};

    // The deliveries of the calling thread, innermost first, kept on their own stack frames. A plain
    // pointer, never destroyed: records logged while static objects are destroyed (leak reports at exit)
    // come after the thread's thread-local objects are gone.
    static thread_local Delivery* t_innermost;
};

template <class Listener>
thread_local typename ListenerRegistry<Listener>::Delivery* ListenerRegistry<Listener>::t_innermost = nullptr;

} // namespace lang::detail
