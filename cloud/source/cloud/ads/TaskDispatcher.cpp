/*
 * Runs queued tasks one at a time, in the order queued, on a worker thread that is started when a
 * task finds none running and leaves after m_linger without work. m_mutex guards the queue,
 * m_worker, m_running and m_ending; tasks run with it released, so they may enqueue more. Once
 * m_ending is set, the worker still empties the queue but no longer lingers.
 */
#include <cloud/CloudServiceException.h>
#include <cloud/ads/TaskDispatcher.h>
#include <exception>
#include <lang/Log.h>
#include <lang/Thread.h>

namespace nimbl::ads {

TaskDispatcher::TaskDispatcher(std::chrono::milliseconds linger) : m_linger(linger) {}

TaskDispatcher::~TaskDispatcher() {
    cancel();
    // The worker drains everything queued, tasks queued by tasks included, before the join returns.
    lang::Ptr<lang::Thread> worker;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
        worker = m_worker;
        m_worker = nullptr;
    }
    m_wake.notify_all();
    // The join happens outside the mutex, which the worker has to take to finish.
    worker = nullptr;
}

void TaskDispatcher::enqueue(const Task& task) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_tasks.push_back(task);
    if (m_running) {
        // Woken after the unlock, the worker finds the mutex free.
        lock.unlock();
        m_wake.notify_one();
        return;
    }
    m_running = true;
    try {
        // Replacing the previous worker joins it; it has left the mutex for good, so that ends at once.
        m_worker = startWorker([this] { drain(); });
    } catch (const std::exception& e) {
        // The task stays queued: the next enqueue tries a new worker, which runs it first.
        m_running = false;
        lang::log::log("Ads/TaskDispatcher", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Failed to start a worker: %s", e.what());
    }
}

void TaskDispatcher::cancel() {
    // drain() does not read this flag, so queued tasks still run.
    m_cancel->store(true);
}

bool TaskDispatcher::waitForWorker(const std::string& work) {
    cancel();
    lang::Ptr<lang::Thread> worker;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
        worker = m_worker;
    }
    m_wake.notify_all();
    // Without a worker there is nothing to wait for, which counts as success.
    return !worker || worker->joinBeforeDeadline(work, "Ads/TaskDispatcher");
}

bool TaskDispatcher::isRunning() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

lang::Ptr<lang::Thread> TaskDispatcher::startWorker(const std::function<void()>& body) {
    return new lang::Thread(body, true);
}

void TaskDispatcher::drain() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (!m_wake.wait_for(lock, m_linger, [this] { return !m_tasks.empty() || m_ending; }) ||
            m_tasks.empty()) {
            // Cleared under the lock that saw the queue empty: a racing enqueue either has its
            // task found here or starts a new worker.
            m_running = false;
            return;
        }
        Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            lang::log::log("Ads/TaskDispatcher", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                           "Got exception: %s", causeOf(e).c_str());
        }
        // Releases what the task captured while the mutex is free, as a destructor there may call
        // enqueue.
        task = nullptr;
        lock.lock();
    }
}

} // namespace nimbl::ads
