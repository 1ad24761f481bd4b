#include <algorithm>
#include <iterator>
#include <lang/Event.h>
#include <lang/EventQueue.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Mutex.h>
#include <lang/MutexLock.h>
#include <vector>

namespace lang::event {

namespace {

struct Entry {
    float remaining; // seconds still to wait; due at 0 or less
    std::function<void()> call;
};

bool isDue(const Entry& entry) {
    return entry.remaining <= 0.0f;
}

// The process-wide queue. Other threads only ever touch the pending entries, under the mutex; the main
// queue and the cursor belong to the main thread, and no lock is held while a call runs.
class DeferredQueue {
public:
    void add(float delay, std::function<void()> call) {
        const MutexLock lock(m_mutex);
        m_pending.push_back(Entry{delay, std::move(call)});
        if (delay <= 0.0f) {
            ++m_pendingDue;
        }
    }

    std::size_t process(float dt) {
        refuseReentry("lang::event::process");
        takeOverPending();
        runDue(dt);
        // Once every entry has been visited: drop the calls that ran, also those that ran in a process
        // that a throwing call left early.
        m_main.erase(std::remove_if(m_main.begin(), m_main.end(), isDue), m_main.end());
        m_cursor = 0;
        const MutexLock lock(m_mutex);
        return m_main.size() + m_pending.size();
    }

    std::size_t dueCount() {
        const auto mainDue =
            std::count_if(m_main.begin() + static_cast<std::ptrdiff_t>(m_cursor), m_main.end(), isDue);
        const MutexLock lock(m_mutex);
        return static_cast<std::size_t>(mainDue) + m_pendingDue;
    }

    void clear() {
        refuseReentry("lang::event::clearEvents");
        std::vector<Entry> dropped;
        {
            const MutexLock lock(m_mutex);
            dropped.swap(m_pending);
            m_pendingDue = 0;
        }
        // The argument copies die outside the lock, so their destructors may post.
        dropped.insert(dropped.end(), std::make_move_iterator(m_main.begin()),
                       std::make_move_iterator(m_main.end()));
        m_main.clear();
        m_cursor = 0;
    }

private:
    // Marks the queue busy for as long as calls run, exceptions included.
    class Running {
    public:
        explicit Running(bool& flag) : m_flag(flag) { m_flag = true; }
        ~Running() { m_flag = false; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        bool& m_flag;
    };

    void refuseReentry(const char* operation) const {
        if (m_running) {
            throw Exception(Format("{0} called from a deferred call", operation));
        }
    }

    void takeOverPending() {
        const MutexLock lock(m_mutex);
        if (m_main.empty()) {
            m_main.swap(m_pending); // the usual case: keeps the lock short and both buffers allocated
        } else {
            m_main.insert(m_main.end(), std::make_move_iterator(m_pending.begin()),
                          std::make_move_iterator(m_pending.end()));
            m_pending.clear();
        }
        m_pendingDue = 0;
    }

    // Visits the entries from the cursor on, ageing each by dt and running those that come due. A
    // throwing call leaves the cursor just after itself, so the next process resumes there.
    void runDue(float dt) {
        if (m_cursor == m_main.size()) {
            return;
        }
        const Ptr<Link> runner = listen(RUN, [](const std::function<void()>& function) { function(); });
        const Running running(m_running);
        while (m_cursor < m_main.size()) {
            Entry& entry = m_main[m_cursor++];
            entry.remaining -= dt;
            if (isDue(entry)) {
                // Moved out so that the argument copies die as soon as the call is over.
                const std::function<void()> call = std::move(entry.call);
                call();
            }
        }
    }

    Mutex m_mutex;
    std::vector<Entry> m_pending; // guarded by m_mutex
    std::size_t m_pendingDue = 0; // pending entries queued without delay; guarded by m_mutex
    std::vector<Entry> m_main;
    std::size_t m_cursor = 0;
    bool m_running = false;
};

DeferredQueue& queue() {
    static DeferredQueue instance;
    return instance;
}

} // namespace

std::size_t process(float dt) {
    return queue().process(dt);
}

std::size_t dueCount() {
    return queue().dueCount();
}

void clearEvents() {
    queue().clear();
}

void detail::addQueue(float delay, std::function<void()> call) {
    queue().add(delay, std::move(call));
}

} // namespace lang::event
