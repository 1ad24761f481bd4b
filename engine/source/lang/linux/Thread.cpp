/*
 * Reads and changes a std::thread's priority through its pthread handle, and lets the calling
 * thread sleep or give up the processor.
 */
#include <cerrno>
#include <lang/Thread.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

namespace lang {

int Thread::priority() const {
    if (!m_thread.joinable())
        return 0;
    int policy = 0;
    sched_param parameters{};
    // std::thread::native_handle() is not const, although it reads nothing but the handle.
    if (pthread_getschedparam(const_cast<std::thread&>(m_thread).native_handle(), &policy, &parameters) != 0)
        return 0;
    return parameters.sched_priority;
}

void Thread::setPriority(int priority) {
    if (!m_thread.joinable())
        return;
    const pthread_t handle = m_thread.native_handle();
    int policy = 0;
    sched_param parameters{};
    // pthread_setschedparam sets policy and priority together, so the current policy is read first
    // and passed back unchanged.
    if (pthread_getschedparam(handle, &policy, &parameters) != 0)
        return;
    parameters.sched_priority = priority;
    pthread_setschedparam(handle, policy, &parameters); // a refused priority leaves the thread as it was
}

void Thread::sleep(unsigned milliseconds) {
    timespec remaining{static_cast<time_t>(milliseconds / 1000),
                       static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal ends nanosleep early with EINTR and leaves the unslept time in remaining, so the
    // next round sleeps only the rest.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

void Thread::yield() {
    sched_yield();
}

} // namespace lang
