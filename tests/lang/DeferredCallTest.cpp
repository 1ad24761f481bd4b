/*
 * Queues calls with addQueue and event deliveries with post and postDelay, then checks when
 * process runs them. Queueing runs nothing; a later process does, once the dt values passed in
 * have used up the call's delay, and it returns how many calls still wait. dueCount() tells how
 * many would run without further ageing. The queues outlive a single test, so the fixture empties
 * them before and after, and `ran` records what ran and in which order. Later tests cover throwing
 * calls, cancelling, calls back into process, and posting from several threads.
 */
#include <support/AllocationCount.h>

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <lang/Event.h>
#include <lang/Exception.h>
#include <lang/SourcedEvent.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using lang::Ptr;
using lang::event::Event;
using lang::event::Link;
using lang::event::SourcedEvent;

// Every test starts and ends with empty queues.
class DeferredCallTest : public ::testing::Test {
protected:
    // Clearing on both sides matters because queued calls may hold `this` or references to a
    // test's locals, which are gone once the test ends.
    void SetUp() override { lang::event::clearEvents(); }
    void TearDown() override { lang::event::clearEvents(); }

    // Queues a call that appends `name` to the record.
    void queue(const std::string& name, float delay = 0.0f) {
        // With a delay of 0 the call is due at the next process. The name is copied into the call,
        // so the caller's string may end before it runs.
        lang::event::detail::addQueue(delay, [this, name] { ran.push_back(name); });
    }

    std::vector<std::string> ran;
};

TEST_F(DeferredCallTest, ProcessWithNothingQueuedReturnsZero) {
    EXPECT_EQ(lang::event::process(0.1f), 0u);
    EXPECT_EQ(lang::event::dueCount(), 0u);
}

TEST_F(DeferredCallTest, PostedCallsRunInOrderInOneProcess) {
    const Event<void(std::string)> event;
    const Ptr<Link> link = lang::event::listen(event, [this](std::string name) { ran.push_back(name); });
    lang::event::post(event, "a");
    lang::event::post(event, "b");
    lang::event::post(event, "c");
    EXPECT_TRUE(ran.empty());

    // The result counts the calls left over, not those that ran: three run here and 0 is returned.
    EXPECT_EQ(lang::event::process(0.0f), 0u);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(DeferredCallTest, ArgumentsAreCopiedWhenPosted) {
    const Event<void(const std::string&, int)> event;
    std::string received;
    const Ptr<Link> link = lang::event::listen(
        event, [&received](const std::string& text, int n) { received = text + std::to_string(n); });

    char buffer[] = "first";
    lang::event::post(event, buffer, 1); // converted to a std::string by the posting thread
    // Had the queue kept the pointer instead of a string, the listener would receive "later1".
    std::strcpy(buffer, "later");
    lang::event::process(0.0f);
    EXPECT_EQ(received, "first1");
}

TEST_F(DeferredCallTest, ArgumentCopiesAreDestroyedOnceTheCallHasRunOrBeenCleared) {
    const Event<void(std::shared_ptr<int>)> event;
    auto value = std::make_shared<int>(1);
    lang::event::post(event, value);
    lang::event::post(event, value);
    // One owner is `value` itself, the other two are the copies held by the queued deliveries.
    EXPECT_EQ(value.use_count(), 3);

    lang::event::process(0.0f);
    // Nobody listens to the event, yet the copies must go: running a delivery releases its
    // arguments whether or not it reaches a subscriber.
    EXPECT_EQ(value.use_count(), 1);

    lang::event::post(event, value);
    lang::event::clearEvents();
    EXPECT_EQ(value.use_count(), 1);
}

TEST_F(DeferredCallTest, PostingSmallPlainArgumentsAllocatesNothingOnceTheQueueHasGrown) {
    const Event<void(int, float)> event;
    // Two rounds of posting and processing warm up the queue's storage. Counting from the first
    // post would include that growth.
    for (int frame = 0; frame < 2; ++frame) {
        lang::event::post(event, frame, 0.5f);
        lang::event::process(0.0f);
    }

    const std::size_t before = test::allocationCount();
    lang::event::post(event, 2, 0.5f);
    EXPECT_EQ(test::allocationCount(), before);
}

// A call queued while process runs waits for the next process, and the running process counts it.
struct ChainCase {
    // Becomes part of the test's name, so it must be unique and, by GoogleTest's rules, made of
    // letters and digits.
    const char* name;
    bool fromAnotherThread;
};

class DeferredChainTest : public DeferredCallTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(DeferredChainTest, ACallQueuedWhileProcessRunsRunsInTheNextProcess) {
    lang::event::detail::addQueue(0.0f, [this] {
        ran.push_back("first");
        const auto queueSecond = [this] { queue("second"); };
        if (GetParam().fromAnotherThread) {
            // The join ends the thread before the running call returns, so the second call is
            // surely queued while process runs. A process that held a lock needed by addQueue
            // during its calls would hang here.
            std::thread(queueSecond).join();
        } else {
            queueSecond();
        }
    });

    // The 1 is "second", which was queued too late for this round but is counted as waiting.
    EXPECT_EQ(lang::event::process(0.0f), 1u);
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
    EXPECT_EQ(lang::event::process(0.0f), 0u);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, DeferredChainTest,
                         ::testing::Values(ChainCase{"FromTheRunningCall", false},
                                           ChainCase{"FromAnotherThread", true}),
                         [](const ::testing::TestParamInfo<ChainCase>& caseInfo) {
                             return caseInfo.param.name;
                         });

TEST_F(DeferredCallTest, ADelayedCallRunsOnceTheSummedDtReachesItsDelay) {
    const Event<void()> timer;
    int fired = 0;
    const Ptr<Link> link = lang::event::listen(timer, [&fired] { ++fired; });
    lang::event::postDelay(0.5f, timer);

    // The dt values sum to 0.2, 0.4 and 0.6, so the delay of 0.5 is reached in the third process
    // and not before.
    EXPECT_EQ(lang::event::process(0.2f), 1u); // 0.3 left
    EXPECT_EQ(lang::event::process(0.2f), 1u); // 0.1 left
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(lang::event::process(0.2f), 0u); // due
    EXPECT_EQ(fired, 1);
}

TEST_F(DeferredCallTest, PostedSourcedEventsReachOnlyTheirSource) {
    const SourcedEvent<void(int)> changed;
    const SourcedEvent<void()> expired;
    int first = 0;
    int second = 0;
    const Ptr<Link> firstLink =
        lang::event::listen(SourcedEvent<void(int)>(changed, &first), [&first](int value) { first = value; });
    const Ptr<Link> secondLink =
        lang::event::listen(SourcedEvent<void()>(expired, &second), [&second] { second = -1; });

    lang::event::post(SourcedEvent<void(int)>(changed, &first), 7);
    lang::event::post(SourcedEvent<void(int)>(changed, &second), 8);
    lang::event::postDelay(0.1f, SourcedEvent<void()>(expired, &first));
    // Delivery for `&first` has no listener. Only this one can set `second` to -1.
    lang::event::postDelay(0.1f, SourcedEvent<void()>(expired, &second));
    // A delay equal to the dt is used up: 0.1 against 0.1 is due at once.
    lang::event::process(0.1f);
    // A delivery of 8 that ignored the source would have overwritten the 7.
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, -1);
}

TEST_F(DeferredCallTest, ProcessZeroRunsWhatIsDueWithoutAgeing) {
    queue("delayed", 0.5f);
    queue("now");
    // The delayed call is not counted until its delay has run out.
    EXPECT_EQ(lang::event::dueCount(), 1u);

    EXPECT_EQ(lang::event::process(0.0f), 1u);
    EXPECT_EQ(ran, (std::vector<std::string>{"now"}));
    EXPECT_EQ(lang::event::dueCount(), 0u);
    // However many rounds pass with a dt of 0, the waiting call must keep its full delay of 0.5,
    // which the process after the loop then uses up exactly.
    for (int i = 0; i < 100; ++i) {
        lang::event::process(0.0f);
    }
    EXPECT_EQ(ran.size(), 1u);

    EXPECT_EQ(lang::event::process(0.5f), 0u);
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "delayed"}));
}

// The frame flush as the engine runs it: the frame's process ages by dt once, and the flush later in
// the same frame runs what is due with process(0) while dueCount() says something is due, at most ten
// calls. Returns how many process calls the flush made and whether calls were still due after them.
struct Flush {
    // Calls of process made by the flush loop, without the one that aged the queue.
    int calls = 0;
    // True when something was still due after the flush stopped.
    bool depthExceeded = false;
};

Flush runFrame(float dt) {
    // The one step that passes the real dt. If the flush passed it too, timers would run fast in
    // frames with many chained calls.
    lang::event::process(dt);
    Flush flush;
    // The limit of ten keeps a call that queues itself again from holding the frame forever.
    while (lang::event::dueCount() > 0 && flush.calls < 10) {
        lang::event::process(0.0f);
        ++flush.calls;
    }
    flush.depthExceeded = lang::event::dueCount() > 0;
    return flush;
}

TEST_F(DeferredCallTest, AFrameAgesADelayedCallOnceHoweverOftenItsFlushProcesses) {
    const Event<void()> timer;
    int firedInFrame = 0;
    int frame = 0;
    // The listener reads `frame` by reference, so it stores the number of the frame in which it
    // runs.
    const Ptr<Link> link = lang::event::listen(timer, [&] { firedInFrame = frame; });
    lang::event::postDelay(0.5f, timer);

    for (frame = 1; frame <= 4; ++frame) {
        const Flush flush = runFrame(0.2f);
        EXPECT_EQ(flush.calls, 0) << "frame " << frame; // a waiting timer gives the flush nothing to do
        EXPECT_FALSE(flush.depthExceeded) << "frame " << frame;
    }
    // After frames 1, 2 and 3 the sum is 0.2, 0.4 and 0.6, so the timer of 0.5 fires in frame 3.
    EXPECT_EQ(firedInFrame, 3);
}

TEST_F(DeferredCallTest, AFlushDrainsChainsAndReportsTheDepthOnlyForEndlessOnes) {
    // A chain of three calls, each queuing the next: the frame's process runs the first, the flush the
    // other two.
    lang::event::detail::addQueue(0.0f, [this] {
        ran.push_back("one");
        lang::event::detail::addQueue(0.0f, [this] {
            ran.push_back("two");
            queue("three");
        });
    });
    Flush flush = runFrame(0.016f);
    EXPECT_EQ(ran, (std::vector<std::string>{"one", "two", "three"}));
    // The first link runs in the frame's own process. "two" and "three" take one flush round each,
    // since a call queued during a round waits for the next.
    EXPECT_EQ(flush.calls, 2);
    EXPECT_FALSE(flush.depthExceeded);

    // A call that always queues itself again exceeds the depth.
    std::function<void()> endless;
    // The copies in the queue refer back to this local variable. One is still queued when the test
    // ends, and TearDown drops it without running it.
    endless = [&endless] { lang::event::detail::addQueue(0.0f, endless); };
    lang::event::detail::addQueue(0.0f, endless);
    flush = runFrame(0.016f);
    EXPECT_EQ(flush.calls, 10);
    EXPECT_TRUE(flush.depthExceeded);
}

TEST_F(DeferredCallTest, ClearEventsRunsNothing) {
    queue("taken over, waiting", 1.0f);
    // Moves the first call on from where new calls arrive, while the two queued below stay there.
    // clearEvents has to empty both places.
    lang::event::process(0.1f); // now in the main queue
    queue("pending");
    queue("pending, delayed", 1.0f);

    lang::event::clearEvents();
    EXPECT_EQ(lang::event::dueCount(), 0u);
    // A dt of 5 exceeds the delays of 1, so a call that survived the clearing would run here.
    EXPECT_EQ(lang::event::process(5.0f), 0u);
    EXPECT_TRUE(ran.empty());
}

TEST_F(DeferredCallTest, AThrowingCallIsNeverRunAgainAndTheCallsAfterItStillRun) {
    queue("before");
    lang::event::detail::addQueue(0.0f, [this] {
        ran.push_back("throws");
        throw std::runtime_error("call failed");
    });
    queue("after");
    queue("delayed", 0.3f);

    // The exception leaves process at once: "after" stays queued although it was due, and "throws"
    // is already gone.
    EXPECT_THROW(lang::event::process(0.2f), std::runtime_error);
    EXPECT_EQ(ran, (std::vector<std::string>{"before", "throws"}));
    EXPECT_EQ(lang::event::dueCount(), 1u); // "after"

    queue("posted later");
    // "delayed" drops from 0.3 to 0.1 here and so still counts as waiting. Had the throwing
    // process aged it as well, 0.4 would have exceeded 0.3 and it would have run now.
    EXPECT_EQ(lang::event::process(0.2f), 1u); // "delayed" was not aged by the throwing process
    EXPECT_EQ(ran, (std::vector<std::string>{"before", "throws", "after", "posted later"}));
    EXPECT_EQ(lang::event::process(0.2f), 0u);
    EXPECT_EQ(ran.back(), "delayed");
}

TEST_F(DeferredCallTest, AnEmptyCallThrowsBadFunctionCallWhenDue) {
    // An empty function is accepted by addQueue and shows up only when it is run. It is dropped
    // like any call that throws, so "after" runs next time.
    lang::event::detail::addQueue(0.0f, std::function<void()>());
    queue("after");
    EXPECT_THROW(lang::event::process(0.0f), std::bad_function_call);
    EXPECT_EQ(lang::event::process(0.0f), 0u);
    EXPECT_EQ(ran, (std::vector<std::string>{"after"}));
}

TEST_F(DeferredCallTest, AQueuedDeliveryReachesTheSubscribersPresentWhenItRuns) {
    const Event<void()> event;
    // Posted before anyone listens: the delivery looks up its subscribers when it runs, not when
    // it is queued.
    lang::event::post(event);
    const Ptr<Link> late = lang::event::listen(event, [this] { ran.push_back("late"); });
    lang::event::process(0.0f);
    EXPECT_EQ(ran, (std::vector<std::string>{"late"}));
}

TEST_F(DeferredCallTest, ADeliveryQueuedBeforeAFreshIdReachesNobody) {
    Event<void()> timeout;
    lang::event::postDelay(0.5f, timeout);
    timeout = Event<void()>(); // cancels: the queued copy keeps the old id
    // Listens under the new id. The old delivery still becomes due in the process below, but its
    // id has no subscriber.
    const Ptr<Link> link = lang::event::listen(timeout, [this] { ran.push_back("timeout"); });
    lang::event::process(1.0f);
    EXPECT_TRUE(ran.empty());
}

TEST_F(DeferredCallTest, RunHasASubscriberOnlyWhileProcessRuns) {
    const auto run = [this] { ran.push_back("run"); };
    // Outside process nothing is subscribed to RUN, so the function handed over is silently not
    // run.
    lang::event::call(lang::event::RUN, run);
    EXPECT_TRUE(ran.empty());

    // The same call made from within process does run the function, at once and in the same round.
    lang::event::detail::addQueue(0.0f, [run] { lang::event::call(lang::event::RUN, run); });
    lang::event::process(0.0f);
    EXPECT_EQ(ran, (std::vector<std::string>{"run"}));
    // The subscription must be gone after process returns, or calls made outside it would start to
    // run.
    EXPECT_EQ(lang::event::detail::getStorage(lang::event::RUN, false)->size(), 0u);
}

TEST_F(DeferredCallTest, ProcessAndClearEventsRefuseToRunFromACall) {
    lang::event::detail::addQueue(0.0f, [] { lang::event::process(0.0f); });
    // The refusal is thrown inside the queued call and comes out of the outer process, which drops
    // that call like any other that throws.
    EXPECT_THROW(lang::event::process(0.0f), lang::Exception);
    lang::event::detail::addQueue(0.0f, [] { lang::event::clearEvents(); });
    queue("after");
    EXPECT_THROW(lang::event::process(0.0f), lang::Exception);

    // "after" is still there to run, which shows that the refused clearing removed nothing.
    EXPECT_EQ(lang::event::process(0.0f), 0u);
    EXPECT_EQ(ran, (std::vector<std::string>{"after"}));
}

TEST_F(DeferredCallTest, CallsPostedFromFourThreadsRunOnceEachOnTheMainThreadInPerThreadOrder) {
    constexpr int THREADS = 4;
    constexpr int CALLS = 10000;
    const Event<void(int, int)> event;
    const std::thread::id mainThread = std::this_thread::get_id();
    // The next sequence number due from each thread. The order is checked per thread, because
    // calls of different threads may interleave freely.
    std::vector<int> nextExpected(THREADS, 0);
    int received = 0;
    bool inOrderOnMain = true;
    const Ptr<Link> link = lang::event::listen(event, [&](int thread, int sequence) {
        // Once false, the flag stays false, so a single misplaced call among 40000 is enough to
        // fail the test. The variables need no lock as long as the listener runs on the main
        // thread, which is checked here too.
        inOrderOnMain = inOrderOnMain && std::this_thread::get_id() == mainThread &&
                        sequence == nextExpected[static_cast<std::size_t>(thread)];
        ++nextExpected[static_cast<std::size_t>(thread)];
        ++received;
    });

    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    for (int thread = 0; thread < THREADS; ++thread) {
        producers.emplace_back([&event, &finished, thread] {
            for (int sequence = 0; sequence < CALLS; ++sequence) {
                lang::event::post(event, thread, sequence);
            }
            // Counted after the thread's last post, so when the count reaches four no further
            // calls can arrive.
            ++finished;
        });
    }
    // Processing while the threads still post makes taking over the queue and adding to it
    // overlap, which is the point of the test.
    while (finished < THREADS) {
        lang::event::process(0.016f);
        std::this_thread::yield();
    }
    // A std::thread destroyed while joinable ends the program, so each is joined before the vector
    // goes.
    for (std::thread& producer : producers) {
        producer.join();
    }
    // Calls posted after the last round above may still be queued. The loop body is empty because
    // process does the work, and a result of 0 means nothing is left.
    while (lang::event::process(0.016f) > 0) {
    }

    EXPECT_EQ(received, THREADS * CALLS);
    EXPECT_TRUE(inOrderOnMain);
    // Together with the total, this rules out a lost call of one thread being hidden by a doubled
    // one of another.
    EXPECT_EQ(nextExpected, std::vector<int>(THREADS, CALLS));
}

} // namespace
