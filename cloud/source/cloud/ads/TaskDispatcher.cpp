#include <cloud/ads/TaskDispatcher.h>
#include <exception>
#include <lang/Log.h>
#include <lang/MutexLock.h>
#include <lang/Thread.h>

namespace nimbl::ads {

TaskDispatcher::TaskDispatcher() = default;

TaskDispatcher::~TaskDispatcher() {
    // The worker drains everything queued, tasks queued by tasks included, before the join returns.
    lang::Ptr<lang::Thread> worker;
    {
        lang::MutexLock lock(m_mutex);
        worker = m_worker;
        m_worker = nullptr;
    }
    worker = nullptr;
}

void TaskDispatcher::enqueue(const Task& task) {
    lang::MutexLock lock(m_mutex);
    m_tasks.push_back(task);
    if (m_running)
        return;
    m_running = true;
    try {
        // Replacing the previous worker joins it; it has left the mutex for good, so that ends at once.
        m_worker = startWorker([this] { drain(); });
    } catch (const std::exception& e) {
        m_running = false;
        lang::log::log("Ads/TaskDispatcher", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Failed to start a worker: %s", e.what());
    }
}

bool TaskDispatcher::isRunning() const {
    lang::MutexLock lock(m_mutex);
    return m_running;
}

lang::Ptr<lang::Thread> TaskDispatcher::startWorker(const std::function<void()>& body) {
    return new lang::Thread(body, true);
}

void TaskDispatcher::drain() {
    for (;;) {
        Task task;
        {
            lang::MutexLock lock(m_mutex);
            if (m_tasks.empty()) {
                m_running = false;
                return;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        try {
            task();
        } catch (const std::exception& e) {
            lang::log::log("Ads/TaskDispatcher", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                           "Got exception: %s", e.what());
        }
    }
}

} // namespace nimbl::ads
