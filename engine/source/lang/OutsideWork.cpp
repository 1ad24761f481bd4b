/*
 * Counts the work in progress through Scope objects that share one locked count, and wakes those
 * waiting for idle when the last counted scope ends.
 */
#include <chrono>
#include <condition_variable>
#include <lang/OutsideWork.h>
#include <mutex>

namespace lang {

namespace {

struct OutsideWorkCount {
    std::mutex mutex;
    std::condition_variable idle;
    int count = 0;
};

OutsideWorkCount& outsideWork() {
    // Never destroyed: workers may end after static destruction began.
    static OutsideWorkCount* const work = new OutsideWorkCount;
    return *work;
}

} // namespace

OutsideWork::Scope::Scope() {
    OutsideWorkCount& work = outsideWork();
    std::lock_guard<std::mutex> lock(work.mutex);
    ++work.count;
}

// The total stays as it is: the one taken by other passes to the new scope, and the emptied
// scope's destructor returns early.
OutsideWork::Scope::Scope(Scope&& other) noexcept : m_counted(other.m_counted) {
    other.m_counted = false;
}

OutsideWork::Scope::~Scope() {
    if (!m_counted) {
        return;
    }
    OutsideWorkCount& work = outsideWork();
    std::lock_guard<std::mutex> lock(work.mutex);
    if (--work.count == 0) {
        work.idle.notify_all();
    }
}

int OutsideWork::count() {
    OutsideWorkCount& work = outsideWork();
    std::lock_guard<std::mutex> lock(work.mutex);
    return work.count;
}

// True as soon as the count is zero, at once if it already is; false if work is still counted when
// the time is up.
bool OutsideWork::waitUntilIdle(int milliseconds) {
    OutsideWorkCount& work = outsideWork();
    std::unique_lock<std::mutex> lock(work.mutex);
    return work.idle.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [&work] { return work.count == 0; });
}

} // namespace lang
