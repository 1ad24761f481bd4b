#pragma once

#include <cstdint>

namespace lang {

/// The monotonic clock, counted from an arbitrary origin (on Linux the machine's start).
/// Changes of the wall clock never move it. Callable from any thread.
///
/// A scripted run can stop the clock and move it by hand, so that everything timed by it follows the
/// frame count rather than the machine's speed:
///
/// ```
/// lang::System::stopClock();                  // holds the current time
/// lang::System::advanceStoppedClock(16667);   // once per frame
/// ```
class System {
public:
    /// Milliseconds of the monotonic clock.
    static std::uint64_t currentTimeMillis();

    /// Microseconds of the monotonic clock.
    static std::int64_t currentTimeMicros();

    /// Holds the clock at its current time; from then on only advanceStoppedClock() moves it. Calling it
    /// again keeps the time it holds.
    static void stopClock();

    /// Moves a stopped clock forward by `micros` (0 or more); does nothing while the clock runs.
    static void advanceStoppedClock(std::int64_t micros);

    /// Lets the clock run again: it reads the machine's clock, which may jump back or forth.
    static void startClock();

    /// Whether stopClock() holds the clock.
    static bool clockStopped();
};

} // namespace lang
