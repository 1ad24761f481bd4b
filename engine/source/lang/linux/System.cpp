/*
 * Serves the time from the monotonic clock, or from a frozen value held in one atomic. Stopping
 * stores the current reading there, advancing adds to it and starting puts back -1, so readers
 * need no lock.
 */
#include <atomic>
#include <lang/System.h>
#include <time.h>

namespace lang {

namespace {

// The microseconds a stopped clock shows; -1 while the clock runs.
std::atomic<std::int64_t> s_stoppedMicros{-1};

std::int64_t machineMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

std::uint64_t System::currentTimeMillis() {
    return static_cast<std::uint64_t>(currentTimeMicros() / 1000);
}

std::int64_t System::currentTimeMicros() {
    const std::int64_t stopped = s_stoppedMicros.load(std::memory_order_acquire);
    return stopped >= 0 ? stopped : machineMicros();
}

void System::stopClock() {
    std::int64_t running = -1;
    // The exchange succeeds only from -1, so stopping a clock that is already stopped keeps its
    // value.
    s_stoppedMicros.compare_exchange_strong(running, machineMicros(), std::memory_order_acq_rel);
}

void System::advanceStoppedClock(std::int64_t micros) {
    if (micros <= 0) {
        return;
    }
    std::int64_t stopped = s_stoppedMicros.load(std::memory_order_acquire);
    // A failed exchange reloads the value, so the loop adds to the newest one and ends if the
    // clock was started meanwhile.
    while (stopped >= 0 &&
           !s_stoppedMicros.compare_exchange_weak(stopped, stopped + micros, std::memory_order_acq_rel)) {
    }
}

void System::startClock() {
    s_stoppedMicros.store(-1, std::memory_order_release);
}

bool System::clockStopped() {
    return s_stoppedMicros.load(std::memory_order_acquire) >= 0;
}

} // namespace lang
