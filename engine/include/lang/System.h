#pragma once

#include <cstdint>

namespace lang {

/// The monotonic clock, counted from an arbitrary origin (on Linux the machine's start).
/// Changes of the wall clock never move it. Callable from any thread.
class System {
public:
    /// Milliseconds of the monotonic clock.
    static std::uint64_t currentTimeMillis();

    /// Microseconds of the monotonic clock.
    static std::int64_t currentTimeMicros();
};

} // namespace lang
