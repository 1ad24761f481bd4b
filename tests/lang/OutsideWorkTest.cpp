/*
 * Follows one scope of outside work into another thread and watches count() and waitUntilIdle()
 * until it ends.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <lang/OutsideWork.h>
#include <thread>
#include <utility>

namespace {

TEST(OutsideWork, AWaitEndsWhenTheLastWorkerHasPosted) {
    ASSERT_EQ(lang::OutsideWork::count(), 0);
    std::atomic<bool> posted{false};
    std::atomic<bool> release{false};
    lang::OutsideWork::Scope work;
    std::thread worker([&posted, &release, work = std::move(work)] {
        while (!release) {
            std::this_thread::yield();
        }
        posted = true;
    });
    EXPECT_EQ(lang::OutsideWork::count(), 1) << "the moved scope counts once";
    // The worker spins until release is set, so this wait is bound to run out.
    EXPECT_FALSE(lang::OutsideWork::waitUntilIdle(20)) << "a wait gives up after its time";
    release = true;
    EXPECT_TRUE(lang::OutsideWork::waitUntilIdle(300000));
    // The scope lives in the thread's closure, which outlasts the body that sets posted.
    EXPECT_TRUE(posted) << "the work ends after what it does";
    EXPECT_EQ(lang::OutsideWork::count(), 0);
    worker.join();
}

} // namespace
