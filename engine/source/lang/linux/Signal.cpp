#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <lang/Signal.h>
#include <pthread.h>
#include <time.h>

namespace lang {

// The condition variable waits against the monotonic clock, so a change of the wall clock neither
// shortens nor stretches a wait.
struct Signal::Impl {
    pthread_mutex_t mutex;
    pthread_cond_t condition;
    // Written only under the mutex; read without it by the fast path of wait().
    std::atomic<bool> state;
};

namespace {

// Holds a signal's mutex for a scope. A signal whose mutex cannot be locked is broken beyond repair,
// so a failure is logged and ends the process.
class Lock {
public:
    Lock(pthread_mutex_t& mutex, const char* operation) : m_mutex(mutex) {
        const int error = pthread_mutex_lock(&m_mutex);
        if (error != 0) {
            lang::log::log("lang::Signal", __FILE__, "Lock", __LINE__, lang::log::PRIORITY_ERROR,
                           "%s: pthread_mutex_lock: %d", operation, error);
            std::abort();
        }
    }
    ~Lock() { pthread_mutex_unlock(&m_mutex); }

    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    pthread_mutex_t& m_mutex;
};

timespec deadlineAfter(unsigned milliseconds) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

} // namespace

Signal::Signal(bool initiallySet) : m_impl(std::make_unique<Impl>()) {
    Impl& impl = *m_impl;
    impl.state.store(initiallySet);

    int error = pthread_mutex_init(&impl.mutex, nullptr);
    if (error != 0)
        throw Exception(Format("lang::Signal: pthread_mutex_init: {0}", error));

    pthread_condattr_t attributes;
    error = pthread_condattr_init(&attributes);
    if (error != 0) {
        pthread_mutex_destroy(&impl.mutex);
        throw Exception(Format("lang::Signal: pthread_condattr_init: {0}", error));
    }
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    error = pthread_cond_init(&impl.condition, &attributes);
    pthread_condattr_destroy(&attributes);
    if (error != 0) {
        pthread_mutex_destroy(&impl.mutex);
        throw Exception(Format("lang::Signal: pthread_cond_init: {0}", error));
    }
}

Signal::~Signal() {
    pthread_cond_destroy(&m_impl->condition);
    pthread_mutex_destroy(&m_impl->mutex);
}

void Signal::set() {
    Lock lock(m_impl->mutex, "set");
    m_impl->state.store(true, std::memory_order_release);
    pthread_cond_broadcast(&m_impl->condition);
}

void Signal::reset() {
    Lock lock(m_impl->mutex, "reset");
    m_impl->state.store(false, std::memory_order_release);
}

bool Signal::wait(unsigned milliseconds) {
    Impl& impl = *m_impl;
    if (impl.state.load(std::memory_order_acquire))
        return true;

    // One deadline for the whole wait: a spurious wake-up waits again only for the time that remains.
    const timespec deadline = deadlineAfter(milliseconds);
    Lock lock(impl.mutex, "wait(timeout)");
    while (!impl.state.load(std::memory_order_relaxed)) {
        const int error = pthread_cond_timedwait(&impl.condition, &impl.mutex, &deadline);
        if (error == ETIMEDOUT)
            break;
        if (error != 0) {
            lang::log::log("lang::Signal", __FILE__, "wait", __LINE__, lang::log::PRIORITY_ERROR,
                           "wait(timeout): pthread_cond_wait: %d", error);
            std::abort();
        }
    }
    return impl.state.load(std::memory_order_relaxed);
}

} // namespace lang
