/*
 * Tests TaskDispatcher, which runs queued tasks one after another on a worker thread that it
 * starts when needed and lets go after an idle time given to its constructor. Destroying a
 * dispatcher sets its cancel flag and still runs what is queued, so many tests simply drop it and
 * then read the results. Tasks report through a TaskJournal or an atomic. The last tests check the
 * small text and display helpers of ads::utils.
 */
#include <atomic>
#include <chrono>
#include <climits>
#include <cloud/ads/TaskDispatcher.h>
#include <cloud/ads/Utils.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Ptr.h>
#include <mutex>
#include <pf/DeviceInfo.h>
#include <stdexcept>
#include <support/LogCapture.h>
#include <thread>
#include <vector>

namespace {

using nimbl::ads::TaskDispatcher;

/// What the tasks of a test did, in order, and on which thread.
struct TaskJournal {
    // One lock covers both pushes, so entries[i] was noted on the thread threads[i].
    void note(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(what);
        threads.push_back(std::this_thread::get_id());
    }
    std::mutex mutex;
    std::vector<std::string> entries;
    std::vector<std::thread::id> threads;
};

bool waitUntilIdle(const TaskDispatcher& dispatcher) {
    // The five minutes only bound a hang; normally the loop returns within a few milliseconds of
    // the worker's end. The steady clock keeps changes of the system time out of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (dispatcher.isRunning()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(TaskDispatcherTest, RunsQueuedTasksInOrderOnOneThreadThatEndsWhenIdle) {
    TaskJournal journal;
    // With an idle time of 0 the worker ends as soon as the queue is empty, which is what
    // waitUntilIdle waits for below.
    lang::Ptr<TaskDispatcher> dispatcher = new TaskDispatcher(std::chrono::milliseconds(0));
    std::atomic<bool> release{false};
    dispatcher->enqueue([&] {
        // Holds the worker inside the first task, so the others are queued behind a running one
        // and the isRunning check below cannot come too late.
        while (!release)
            std::this_thread::yield();
        journal.note("first");
    });
    dispatcher->enqueue([&] { journal.note("second"); });
    dispatcher->enqueue([&] {
        journal.note("third");
        // Queued from the worker thread itself while the queue is otherwise empty; the worker must
        // notice it before ending, since the thread check below wants all four on one thread.
        dispatcher->enqueue([&] { journal.note("queued by the third"); });
    });
    EXPECT_TRUE(dispatcher->isRunning());
    release = true;
    ASSERT_TRUE(waitUntilIdle(*dispatcher));
    // Read without the lock, which is fine only because the worker has ended.
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"first", "second", "third", "queued by the third"}));
    for (const std::thread::id thread : journal.threads) {
        EXPECT_EQ(thread, journal.threads.front());
        EXPECT_NE(thread, std::this_thread::get_id());
    }

    // A burst after the worker ended starts a new one.
    dispatcher->enqueue([&] { journal.note("later"); });
    // Destruction runs the queue to its end first, so "later" is in the journal without another
    // wait.
    dispatcher = nullptr;
    EXPECT_EQ(journal.entries.back(), "later");
}

TEST(TaskDispatcherTest, LogsAThrowingTaskAndRunsTheNext) {
    support::LogCapture log;
    TaskJournal journal;
    {
        lang::Ptr<TaskDispatcher> dispatcher = new TaskDispatcher;
        // One task throws a standard exception and the next a lang::Exception. Both must be caught
        // on the worker, as an exception leaving a thread's function would end the whole process.
        dispatcher->enqueue([] { throw std::runtime_error("boom"); });
        dispatcher->enqueue([] { throw lang::Exception(lang::Format("lang {0}", "boom")); });
        dispatcher->enqueue([&] { journal.note("next"); });
    }
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "Ads/TaskDispatcher", "Got exception: boom"), 1);
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "Ads/TaskDispatcher", "Got exception: lang boom"), 1);
    EXPECT_EQ(journal.entries, std::vector<std::string>{"next"});
}

TEST(TaskDispatcherTest, DestructionRunsEveryQueuedTaskFirst) {
    std::atomic<int> ran{0};
    {
        // Five tasks of at least 5 ms each take 25 ms or more, while queuing them takes next to
        // nothing, so most are still waiting when the block ends.
        lang::Ptr<TaskDispatcher> dispatcher = new TaskDispatcher;
        for (int i = 0; i < 5; ++i) {
            dispatcher->enqueue([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ++ran;
            });
        }
    }
    EXPECT_EQ(ran, 5);
}

TEST(TaskDispatcherTest, AnIdleWorkerWaitsForTheNextTaskUntilTheDispatcherEnds) {
    TaskJournal journal;
    lang::Ptr<TaskDispatcher> dispatcher = new TaskDispatcher(std::chrono::minutes(1));
    std::atomic<int> done{0};
    for (int burst = 0; burst < 3; ++burst) {
        dispatcher->enqueue([&] {
            journal.note("task");
            ++done;
        });
        // In round 0 this waits until done is 1, in round 1 until it is 2. Each task is thus
        // finished before the next is queued, and the worker has to sit idle in between. note
        // comes before ++done, so the journal may be read once the count is reached.
        while (done <= burst)
            std::this_thread::yield();
        EXPECT_TRUE(dispatcher->isRunning());
    }
    ASSERT_EQ(journal.threads.size(), 3u);
    // The same thread ran every burst, so the worker waited instead of being replaced.
    EXPECT_EQ(journal.threads[1], journal.threads[0]);
    EXPECT_EQ(journal.threads[2], journal.threads[0]);

    // The waiting worker ends with its dispatcher at once, not when its minute is up.
    const auto start = std::chrono::steady_clock::now();
    dispatcher = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(TaskDispatcherTest, EndingCancelsTheRunningTaskAndShowsTheQueuedOnesTheFlag) {
    std::vector<bool> seen;
    {
        lang::Ptr<TaskDispatcher> dispatcher = new TaskDispatcher;
        const std::shared_ptr<const std::atomic<bool>> cancel = dispatcher->cancelFlag();
        std::atomic<bool> started{false};
        // As a request that ends only when its flag is set.
        dispatcher->enqueue([&] {
            started = true;
            while (!*cancel)
                std::this_thread::yield();
            seen.push_back(true);
        });
        dispatcher->enqueue([&] { seen.push_back(*cancel); });
        // The first task must be running, not just queued, when the block ends; only then is it
        // the running task that gets cancelled.
        while (!started)
            std::this_thread::yield();
        EXPECT_FALSE(*cancel);
    }
    // The first entry shows that the running task was released by the flag, the second that the
    // queued task still ran and found the flag set.
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));

    lang::Ptr<TaskDispatcher> dispatcher = new TaskDispatcher;
    // Cancelling sets the flag even when no task was ever queued.
    dispatcher->cancel();
    EXPECT_TRUE(*dispatcher->cancelFlag());
}

/// A dispatcher whose first worker cannot start, as when the system has no thread left.
class RefusingFirstWorkerDispatcher : public TaskDispatcher {
protected:
    lang::Ptr<lang::Thread> startWorker(const std::function<void()>& body) override {
        // The first call sees 0 and throws; later calls see 1 or more and start a real worker.
        if (m_refusals++ == 0)
            throw lang::Exception(lang::Format("Creating thread failed"));
        return TaskDispatcher::startWorker(body);
    }

private:
    int m_refusals = 0;
};

TEST(TaskDispatcherTest, AWorkerThatCannotStartLeavesTheDispatcherIdleSoTheNextTaskDrainsTheQueue) {
    support::LogCapture log;
    TaskJournal journal;
    lang::Ptr<RefusingFirstWorkerDispatcher> dispatcher = new RefusingFirstWorkerDispatcher;
    dispatcher->enqueue([&] { journal.note("kept"); });
    // The failure stays inside enqueue: it is logged, the task is kept, and the dispatcher counts
    // as idle so that the next enqueue tries again.
    EXPECT_FALSE(dispatcher->isRunning());
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Ads/TaskDispatcher",
                        "Failed to start a worker: Creating thread failed"),
              1);
    dispatcher->enqueue([&] { journal.note("next"); });
    dispatcher = nullptr;
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"kept", "next"}));
}

TEST(AdsUtilsTest, StringToIntReadsWholeDecimalNumbersOnly) {
    struct Case {
        const char* text;
        int value;
    };
    // Leading space and a sign are accepted, but anything after the digits, even a space, makes
    // the whole text 0. Numbers out of range are held to the limits: 2147483648 is one above
    // INT_MAX and gives INT_MAX. A caller cannot tell a real 0 from unreadable text.
    const Case cases[] = {
        {"42", 42}, {"-7", -7}, {" 5", 5}, {"+3", 3}, {"12px", 0}, {"", 0}, {"-", 0}, {"5 ", 0}, {"0x10", 0},
        {"99999999999999999999", INT_MAX}, {"-99999999999999999999", INT_MIN}, {"2147483648", INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nimbl::ads::utils::stringToInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(AdsUtilsTest, StartsWithComparesTheFirstBytes) {
    using nimbl::ads::utils::startsWith;
    EXPECT_TRUE(startsWith("kavrel://act;http://x", "kavrel://"));
    // A text shorter than the prefix does not match, and case counts, unlike in isWebUrl below.
    EXPECT_FALSE(startsWith("kavrel:/", "kavrel://"));
    EXPECT_FALSE(startsWith("Kavrel://x", "kavrel://"));
    EXPECT_TRUE(startsWith("", ""));
    EXPECT_TRUE(startsWith("abc", ""));
}

TEST(AdsUtilsTest, WebUrlsAreHttpAndHttpsInAnyCase) {
    using nimbl::ads::utils::isWebUrl;
    // Only the scheme and its colon at the very start count: "Http:x" passes without slashes,
    // while "http" without a colon and "x.org/http:" do not.
    for (const char* url : {"http://x", "https://x/y", "HTTPS://x", "Http:x"})
        EXPECT_TRUE(isWebUrl(url)) << url;
    for (const char* url :
         {"httpx://x", "file:///etc/passwd", "kavrel://a;http://x", "x.org/http:", "", "http"})
        EXPECT_FALSE(isWebUrl(url)) << url;
}

TEST(AdsUtilsTest, DisplayScaleIsTheDensityOver160) {
    pf::DeviceInfo::setScreenScale(2.0f);
    EXPECT_FLOAT_EQ(nimbl::ads::utils::getDisplayScale(), 2.0f);
    // A scale of 0 is reported as 1, so sizes computed with it do not collapse to nothing.
    pf::DeviceInfo::setScreenScale(0.0f);
    EXPECT_FLOAT_EQ(nimbl::ads::utils::getDisplayScale(), 1.0f);
}

} // namespace
