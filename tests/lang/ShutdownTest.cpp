// The process's shutdown: every owner is cancelled before anything waits, and every wait ends at one
// deadline.

#include "support/LogCapture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <lang/Shutdown.h>
#include <lang/Signal.h>
#include <lang/Thread.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Step = lang::Shutdown::Step;

/// One step as the observer saw it.
struct Seen {
    Step step;
    std::string work;
    lang::Shutdown::Clock::time_point deadline;
};

/// Records every step of the shutdowns made while it lives.
class StepRecorder {
public:
    StepRecorder() {
        // The observer keeps a pointer to this recorder, so it has to be removed before steps is
        // destroyed, and a copy of the recorder would not be the one written to; hence the
        // destructor and the deleted copies.
        lang::Shutdown::setObserver(
            [this](Step step, const std::string& work, lang::Shutdown::Clock::time_point at) {
                steps.push_back({step, work, at});
            });
    }
    ~StepRecorder() { lang::Shutdown::setObserver(nullptr); }
    StepRecorder(const StepRecorder&) = delete;
    StepRecorder& operator=(const StepRecorder&) = delete;

    /// The steps of kind `step`, as "work" each.
    std::vector<std::string> works(Step step) const {
        std::vector<std::string> found;
        for (const Seen& seen : steps) {
            if (seen.step == step)
                found.push_back(seen.work);
        }
        return found;
    }

    std::vector<Seen> steps;
};

/// A worker whose body runs until `release` is set, owned the way every owner keeps one.
struct Worker {
    // The thread body holds its own share of release and nothing else of the Worker, so a thread
    // that is left behind can still wait on the signal after the Worker is destroyed.
    explicit Worker(const std::string& name)
        : work(name), thread(new lang::Thread([release = release] { release->wait(600000); }, true)),
          cancel(name, [this] { cancelled = true; }) {}

    ~Worker() {
        release->set(); // a thread left by a test ends now
    }

    std::string work;
    // Members are initialised in the order of their declaration, not of the constructor's list:
    // release must exist before thread's body copies it.
    std::shared_ptr<lang::Signal> release = std::make_shared<lang::Signal>(false);
    std::atomic<bool> cancelled{false};
    lang::Ptr<lang::Thread> thread;
    // Stays last: during a shutdown its constructor runs the callback at once, and the callback
    // writes cancelled, which must have its initial value by then. It is also destroyed first,
    // before the flag that its callback writes.
    lang::Shutdown::Cancel cancel;
};

TEST(ShutdownTest, EveryOwnerIsCancelledBeforeTheFirstWaitAndEveryWaitEndsAtTheOneDeadline) {
    StepRecorder recorder;
    Worker login("the login");
    Worker download("a download");
    {
        // The constructor itself runs both cancels before it returns, and the end of this block
        // ends the shutdown.
        const lang::Shutdown quitting;
        EXPECT_TRUE(login.cancelled && download.cancelled) << "both, as the shutdown began";
        EXPECT_TRUE(lang::Shutdown::running());
        // The owners wait one after the other; their workers end as the cancels asked.
        login.release->set();
        EXPECT_TRUE(login.thread->joinBeforeDeadline(login.work));
        download.release->set();
        EXPECT_TRUE(download.thread->joinBeforeDeadline(download.work));
    }
    EXPECT_FALSE(lang::Shutdown::running());

    const std::vector<Step> order = [&recorder] {
        std::vector<Step> steps;
        for (const Seen& seen : recorder.steps)
            steps.push_back(seen.step);
        return steps;
    }();
    // No Step::Left appears, as both workers ended in time; both cancels come ahead of the first
    // wait.
    EXPECT_EQ(order, (std::vector<Step>{Step::Begin, Step::Cancel, Step::Cancel, Step::Wait, Step::Wait,
                                        Step::End}));
    EXPECT_EQ(recorder.works(Step::Cancel), (std::vector<std::string>{"the login", "a download"}));
    EXPECT_EQ(recorder.works(Step::Wait), (std::vector<std::string>{"the login", "a download"}));
    for (const Seen& seen : recorder.steps)
        EXPECT_EQ(seen.deadline, recorder.steps.front().deadline) << "one deadline for every step";
}

TEST(ShutdownTest, WorkersStillRunningAtTheDeadlineAreLeftAndLoggedOnceTogether) {
    StepRecorder recorder;
    support::LogCapture log;
    Worker first("the first worker");
    Worker second("the second worker");
    {
        const lang::Shutdown quitting;
        // Neither body ends: the first wait lasts until the deadline, the second finds it passed.
        EXPECT_FALSE(first.thread->joinBeforeDeadline(first.work));
        // The two waits share one deadline, so together they take about WAIT_MS and not twice
        // that.
        EXPECT_FALSE(second.thread->joinBeforeDeadline(second.work));
        // The workers left are collected and written as one record when the shutdown object is
        // destroyed.
        EXPECT_TRUE(log.records.empty()) << "nothing is logged before the shutdown ends";
    }
    ASSERT_EQ(recorder.works(Step::Wait),
              (std::vector<std::string>{"the first worker", "the second worker"}));
    for (const Seen& seen : recorder.steps)
        EXPECT_EQ(seen.deadline, recorder.steps.front().deadline)
            << "the second wait is not a wait of its own";
    EXPECT_EQ(recorder.works(Step::Left),
              (std::vector<std::string>{"the first worker", "the second worker"}));
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_ERROR);
    EXPECT_EQ(log.records[0].message,
              "Still running " + std::to_string(lang::Shutdown::WAIT_MS) +
                  " ms after the shutdown began, left to end on its own: the first worker "
                  "and the second worker");
}

TEST(ShutdownTest, OutsideAShutdownEachWaitHasItsOwnBoundAndALeftWorkerIsLoggedAtOnce) {
    StepRecorder recorder;
    Worker worker("a banner download");
    // Taken before waitEnd(), so a bound of WAIT_MS counted from inside that call cannot end
    // earlier than before plus WAIT_MS.
    const auto before = lang::Shutdown::Clock::now();
    const auto end = lang::Shutdown::waitEnd(worker.work);
    EXPECT_GE(end - before, std::chrono::milliseconds(lang::Shutdown::WAIT_MS));
    EXPECT_FALSE(worker.cancelled) << "no shutdown, no cancel";

    support::LogCapture log;
    // With no shutdown to collect for, the record is written by this call, under the tag given.
    // The name opens the sentence with a capital: "a banner download" becomes "A banner download".
    lang::Shutdown::left(worker.work, "Ads/RendererView");
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].tag, "Ads/RendererView");
    EXPECT_EQ(log.records[0].message, "A banner download did not end within " +
                                          std::to_string(lang::Shutdown::WAIT_MS) +
                                          " ms of its cancel; it is left to end alone");
}

TEST(ShutdownTest, AnOwnerMadeDuringAShutdownIsCancelledAsItIsMadeAndOnlyOnce) {
    StepRecorder recorder;
    const lang::Shutdown quitting;
    {
        const lang::Shutdown again; // the same shutdown: nothing more is cancelled, no new deadline
    }
    EXPECT_TRUE(lang::Shutdown::running()) << "the end of a shutdown made during another ended that one";
    // Its Cancel finds a shutdown running and calls back from its constructor. Being declared
    // after quitting, the worker is gone again before the shutdown ends.
    Worker late("a late worker");
    late.release->set();
    EXPECT_TRUE(late.cancelled);
    EXPECT_EQ(recorder.works(Step::Begin).size(), 1u);
    EXPECT_EQ(recorder.works(Step::Cancel), std::vector<std::string>{"a late worker"});
}

} // namespace
