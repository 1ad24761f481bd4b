/*
 * Checks, with a second thread as witness, that locks nest within one thread, that a copied mutex
 * excludes holders of the original, and that a scoped lock lets go during unwinding.
 */
#include <gtest/gtest.h>
#include <lang/Mutex.h>
#include <lang/MutexLock.h>
#include <thread>

namespace {

TEST(MutexTest, OneThreadMayLockRecursively) {
    lang::Mutex mutex;
    mutex.lock();
    mutex.lock();
    mutex.unlock();
    mutex.unlock();

    // Free again: another thread can take it.
    std::thread other([&mutex] { lang::MutexLock lock(mutex); });
    other.join();
}

TEST(MutexTest, CopiesGuardTheSameData) {
    lang::Mutex original;
    lang::Mutex copy = original;
    int counter = 0;
    const auto count = [&counter](lang::Mutex& mutex) {
        for (int i = 0; i < 100000; ++i) {
            lang::MutexLock lock(mutex);
            ++counter;
        }
    };

    std::thread first(count, std::ref(original));
    std::thread second(count, std::ref(copy));
    first.join();
    second.join();

    // Each thread adds 100000; two unrelated locks would let increments overlap and lose some.
    EXPECT_EQ(counter, 200000);
}

TEST(MutexTest, LockReleasesOnException) {
    lang::Mutex mutex;
    try {
        lang::MutexLock lock(mutex);
        throw 1;
    } catch (int) {
    }

    // Were the mutex still held, the join below would never return.
    std::thread other([&mutex] { lang::MutexLock lock(mutex); });
    other.join();
}

} // namespace
