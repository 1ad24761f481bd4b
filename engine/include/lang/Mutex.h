#pragma once

#include <memory>

namespace lang {

/// A recursive mutex: the thread that holds it may lock it again and must unlock it as often.
/// Copies share one underlying mutex, which lives until the last copy is gone.
/// Meets the BasicLockable requirements, so std::lock_guard and std::unique_lock work with it.
class Mutex {
public:
    /// Creates an unlocked mutex.
    Mutex();
    ~Mutex();

    Mutex(const Mutex&) = default;
    Mutex& operator=(const Mutex&) = default;

    /// Blocks until the calling thread holds the mutex.
    void lock();

    /// Releases one level of ownership held by the calling thread.
    void unlock();

private:
    class MutexImpl;
    std::shared_ptr<MutexImpl> m_impl;
};

} // namespace lang
