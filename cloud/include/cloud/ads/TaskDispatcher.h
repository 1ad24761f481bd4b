#pragma once

#include <deque>
#include <functional>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>

namespace nimbl::ads {

/// Runs queued tasks one after another, in queue order, on a background thread that lives only while there
/// is work: the first task queued on an idle dispatcher starts a worker, which drains the queue and ends
/// when it finds it empty.
///
/// ```
/// nimbl::ads::TaskDispatcher dispatcher;
/// dispatcher.enqueue([ad] { ad->fetch(0, 0); });
/// dispatcher.enqueue([ad] { ad->sendImpressionImage(""); }); // runs after the fetch, on the same worker
/// ```
///
/// A std::exception that escapes a task is logged ("Got exception: <text>", tag "Ads/TaskDispatcher",
/// WARNING) and the next task runs. Tasks never overlap; they report back to the main thread by posting
/// events.
class TaskDispatcher : public lang::Object {
public:
    using Task = std::function<void()>;

    /// An idle dispatcher: no worker, empty queue.
    TaskDispatcher();

    /// Waits until the worker has run every queued task.
    ~TaskDispatcher() override;

    TaskDispatcher(const TaskDispatcher&) = delete;
    TaskDispatcher& operator=(const TaskDispatcher&) = delete;

    /// Queues a copy of `task`, starting a worker when none runs. Any thread, a task included.
    /// When no thread can be started, the task stays queued and the dispatcher idle, so that the next
    /// enqueue tries again; the failure is logged ("Failed to start a worker: <text>", ERROR).
    void enqueue(const Task& task);

    /// Whether a worker is draining the queue.
    bool isRunning() const;

protected:
    /// Starts a joining thread that runs `body`; the seam through which tests make the start fail.
    /// @throws lang::Exception when the platform refuses to create the thread.
    virtual lang::Ptr<lang::Thread> startWorker(const std::function<void()>& body);

private:
    void drain();

    bool m_running = false;
    mutable lang::Mutex m_mutex;
    std::deque<Task> m_tasks;
    lang::Ptr<lang::Thread> m_worker;
};

} // namespace nimbl::ads
