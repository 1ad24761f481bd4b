/*
 * Runs real threads through lang::Thread and checks what dropping the last reference does, what
 * joinWithin() answers, and what becomes of an exception that leaves the body. The flag passed to
 * the constructor chooses between waiting for the body (true) and letting it run on (false).
 * Bodies that may outlive a test capture shared_ptr copies of their signals, so nothing they touch
 * dies with the test function. Large wait limits turn a broken wait into a failed check instead of
 * an endless hang.
 */
#include <atomic>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <lang/Ptr.h>
#include <lang/Signal.h>
#include <lang/Thread.h>
#include <lang/ThreadInterruptedException.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

TEST(ThreadTest, JoiningThreadWaitsForItsBody) {
    std::atomic<bool> finished{false};
    lang::Ptr<lang::Thread> thread = new lang::Thread(
        [&finished] {
            // Keeps the body busy while the test drops its reference; a release that did not wait
            // would read `finished` as false.
            lang::Thread::sleep(100);
            finished = true;
        },
        true);

    thread = nullptr;
    EXPECT_TRUE(finished);
}

/// A thread whose body waits until `go` is set, then sets `done`.
struct GatedBody {
    // Both signals are shared because the body captures copies of the pointers and may still use
    // them after this GatedBody is gone.
    std::shared_ptr<lang::Signal> go = std::make_shared<lang::Signal>(false);
    std::shared_ptr<lang::Signal> done = std::make_shared<lang::Signal>(false);

    lang::Ptr<lang::Thread> start(bool join) const {
        return new lang::Thread(
            [go = go, done = done] {
                // The result is ignored, so `done` is set even if the limit passes without `go`.
                go->wait(600000);
                done->set();
            },
            join);
    }
};

TEST(ThreadTest, DetachingThreadRunsOnAfterItsObjectIsGone) {
    const GatedBody body;
    lang::Ptr<lang::Thread> thread = body.start(false);

    thread = nullptr; // would never return if it waited for the body, which waits for `go`
    body.go->set();
    EXPECT_TRUE(body.done->wait(600000));
}

TEST(ThreadTest, TheThreadFreesItsCopyOfTheBody) {
    auto token = std::make_shared<int>(0);
    {
        // The lambda in `body` holds a second reference to the token. Locals die in reverse order,
        // so the thread is joined first and `body` goes next; a count above 1 afterwards means
        // that a copy of the body was left behind.
        lang::Functor body([token] {});
        lang::Ptr<lang::Thread> thread = new lang::Thread(body, true);
    }
    EXPECT_EQ(token.use_count(), 1);
}

TEST(ThreadTest, JoiningThreadReleasedByItsOwnBodyDetaches) {
    struct Holder {
        std::mutex mutex;
        lang::Ptr<lang::Thread> thread;
    };
    auto holder = std::make_shared<Holder>();
    auto done = std::make_shared<lang::Signal>(false);
    {
        // Held until the new thread is stored. Otherwise the body could clear a still empty
        // pointer first, and the release under test would not happen on its own thread.
        std::lock_guard<std::mutex> lock(holder->mutex);
        holder->thread = new lang::Thread(
            [holder, done] {
                {
                    std::lock_guard<std::mutex> bodyLock(holder->mutex);
                    holder->thread = nullptr; // the last reference: destroyed on its own thread
                }
                done->set();
            },
            true);
    }
    EXPECT_TRUE(done->wait(600000));
}

TEST(ThreadTest, JoinWithinJoinsABodyThatEndsInTime) {
    const GatedBody body;
    lang::Ptr<lang::Thread> thread = body.start(false); // joinWithin() joins a detaching thread as well
    body.go->set();

    EXPECT_TRUE(thread->joinWithin(600000));
    // A zero wait only polls: the body sets `done` before it ends, so after a join it must already
    // be set.
    EXPECT_TRUE(body.done->wait(0));
    EXPECT_TRUE(thread->joinWithin(0)) << "an answer given once stays";
    EXPECT_EQ(thread->priority(), 0);
}

TEST(ThreadTest, JoinWithinLeavesABodyStillRunningAfterTheBound) {
    const GatedBody body;
    lang::Ptr<lang::Thread> thread = body.start(true);

    EXPECT_FALSE(thread->joinWithin(10));
    EXPECT_FALSE(thread->joinWithin(600000)) << "a thread left is not waited for again";
    thread = nullptr; // would never return if it joined a body that waits for `go`
    // Shows that the body was still blocked when its object went away, since `go` is set only on
    // the next line.
    EXPECT_FALSE(body.done->wait(0));
    body.go->set();
    EXPECT_TRUE(body.done->wait(600000));
}

TEST(ThreadTest, JoinWithinOnItsOwnThreadDoesNotWaitForItself) {
    struct Holder {
        std::mutex mutex;
        lang::Ptr<lang::Thread> thread;
    };
    auto holder = std::make_shared<Holder>();
    auto answer = std::make_shared<std::atomic<int>>(-1);
    auto done = std::make_shared<lang::Signal>(false);
    {
        std::lock_guard<std::mutex> lock(holder->mutex);
        holder->thread = new lang::Thread(
            [holder, answer, done] {
                std::lock_guard<std::mutex> bodyLock(holder->mutex);
                *answer = holder->thread->joinWithin(600000) ? 1 : 0;
                holder->thread = nullptr;
                done->set();
            },
            true);
    }
    // Half the limit used inside the body, so a joinWithin() that waits for its own thread fails
    // here first.
    ASSERT_TRUE(done->wait(300000)) << "the body waited for its own end";
    EXPECT_EQ(*answer, 0);
}

TEST(ThreadTest, InterruptedBodyEndsQuietly) {
    struct Listener : lang::log::Listener {
        std::atomic<int> records{0};
        void onLogEvent(const lang::log::Event&) override { ++records; }
    } listener;
    lang::log::addListener(&listener);

    lang::Ptr<lang::Thread> thread =
        new lang::Thread([] { throw lang::ThreadInterruptedException(lang::Format("stop")); }, true);
    // Joins the body, so any record it caused is counted before the listener is removed and read.
    thread = nullptr;

    lang::log::removeListener(&listener);
    EXPECT_EQ(listener.records, 0);
}

TEST(ThreadTest, SetPriorityKeepsTheThreadWorking) {
    auto release = std::make_shared<lang::Signal>(false);
    lang::Ptr<lang::Thread> thread = new lang::Thread([release] { release->wait(600000); }, true);

    // The body is still waiting for `release`, so both priority readings are taken from a live
    // thread.
    const int before = thread->priority();
    thread->setPriority(before + 5); // ordinary threads may not be raised: the request is then ignored
    const int after = thread->priority();
    EXPECT_TRUE(after == before || after == before + 5) << before << " -> " << after;

    // Must come before the end of the scope, where destroying the joining thread waits for the
    // body.
    release->set();
}

TEST(ThreadTest, SleepLastsAtLeastTheTimeAsked) {
    const auto start = Clock::now();
    lang::Thread::sleep(30);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
}

// Prints the log to standard error, where the death test looks for it.
struct StderrListener : lang::log::Listener {
    void onLogEvent(const lang::log::Event& event) override {
        std::fprintf(stderr, "%s\n", event.message.c_str());
    }
};

void runBodyAndDie(void (*body)()) {
    // Static, so the registered address stays valid after this function returns. The joining
    // thread below keeps the function from returning before the body has ended.
    static StderrListener listener;
    lang::log::addListener(&listener);
    lang::Ptr<lang::Thread> thread = new lang::Thread(body, true);
}

TEST(ThreadDeathTest, EscapingExceptionEndsTheProcess) {
    // This style starts the test program afresh for the dying child, which suits code that creates
    // threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        void (*body)();
        // Matched as a regular expression against standard error. The line break right after
        // "terminating" in the last case demands that no message follows for a thrown int.
        const char* message;
    } cases[] = {
        {[] { throw lang::Exception(lang::Format("x")); },
         "Unhandled exception, terminating. Exception message: x\n"},
        {[] { throw std::runtime_error("y"); }, "Unhandled exception, terminating. Exception message: y\n"},
        {[] { throw 42; }, "Unhandled exception, terminating\n"},
    };
    for (const auto& c : cases)
        EXPECT_DEATH(runBodyAndDie(c.body), c.message);
}

} // namespace
