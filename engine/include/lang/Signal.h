#pragma once

#include <memory>

namespace lang {

/// A manual-reset signal: set() releases every waiter and the signal stays set until reset().
/// May be set, reset and waited on from any thread.
class Signal {
public:
    /// Creates the signal, set or clear. Throws lang::Exception when the platform cannot create it.
    explicit Signal(bool initiallySet = false);
    ~Signal();

    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    /// Sets the signal and wakes every waiting thread.
    void set();

    /// Clears the signal; wakes nobody.
    void reset();

    /// Waits until the signal is set or `milliseconds` have passed on the monotonic clock.
    /// Returns true when the signal is set (at once if it already is), false on time-out.
    /// Waiting never changes the signal.
    bool wait(unsigned milliseconds);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace lang
