#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/Shutdown.h>
#include <lang/Thread.h>
#include <memory>
#include <mutex>
#include <string>

namespace nimbl::ads {

/// Runs queued tasks one after another, in queue order, on a background thread that lives only while there
/// is work: the first task queued on an idle dispatcher starts a worker, which drains the queue, waits a
/// short while (the linger, 250 ms unless said otherwise) for a further task, and ends when none came.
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
///
/// Tasks that use the network hand cancelFlag() to their requests: the dispatcher sets it when it is
/// cancelled or destroyed, or when the process quits (lang::Shutdown), so that ending it waits for no
/// network reply.
class TaskDispatcher : public lang::Object {
public:
    using Task = std::function<void()>;

    /// How long an idle worker waits for the next task by default.
    static constexpr std::chrono::milliseconds DEFAULT_LINGER{250};

    /// An idle dispatcher: no worker, empty queue. A worker that finds the queue empty waits up to `linger`
    /// for the next task before it ends.
    explicit TaskDispatcher(std::chrono::milliseconds linger = DEFAULT_LINGER);

    /// Cancels (see cancel()), then waits until the worker has run every queued task; an idle worker ends at
    /// once.
    ~TaskDispatcher() override;

    TaskDispatcher(const TaskDispatcher&) = delete;
    TaskDispatcher& operator=(const TaskDispatcher&) = delete;

    /// Queues a copy of `task`, starting a worker when none runs. Any thread, a task included.
    /// When no thread can be started, the task stays queued and the dispatcher idle, so that the next
    /// enqueue tries again; the failure is logged ("Failed to start a worker: <text>", ERROR).
    void enqueue(const Task& task);

    /// Sets cancelFlag() for good: the running task's requests end early and the tasks still queued find it
    /// set. Any thread; it waits for nothing.
    void cancel();

    /// The flag that cancel() sets, for the requests of the tasks; it outlives the dispatcher as long as a
    /// request holds it.
    std::shared_ptr<const std::atomic<bool>> cancelFlag() const { return m_cancel; }

    /// Cancels (see cancel()) and waits until the worker has run every queued task and ended, at most until
    /// lang::Shutdown::waitEnd(`work`), the shutdown's one deadline while the program quits. False when the
    /// worker still runs then: it is noted with lang::Shutdown::left(`work`), and since it uses the
    /// dispatcher and what its tasks hold, the owner must then leave those whole rather than destroy them.
    bool waitForWorker(const std::string& work);

    /// Whether a worker is draining the queue or waiting for the next task.
    bool isRunning() const;

protected:
    /// Starts a joining thread that runs `body`; the seam through which tests make the start fail.
    /// @throws lang::Exception when the platform refuses to create the thread.
    virtual lang::Ptr<lang::Thread> startWorker(const std::function<void()>& body);

private:
    void drain();

    const std::chrono::milliseconds m_linger;
    const std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_running = false;
    bool m_ending = false;
    std::deque<Task> m_tasks;
    lang::Ptr<lang::Thread> m_worker;
    lang::Shutdown::Cancel m_shutdownCancel{"an ads task", [flag = m_cancel] { flag->store(true); }};
};

} // namespace nimbl::ads
