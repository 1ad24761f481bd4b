#pragma once

#include <lang/Mutex.h>

namespace lang {

/// Holds a lang::Mutex for the lifetime of a scope; the mutex is released on every way out, exceptions
/// included.
class MutexLock {
public:
    /// Locks `mutex`, which must outlive this lock.
    explicit MutexLock(Mutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
    ~MutexLock() { m_mutex.unlock(); }

    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& m_mutex;
};

} // namespace lang
