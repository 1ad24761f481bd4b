#pragma once

#include <cstdint>
#include <string>

namespace lang::log {

/// One log record, built on the logging thread's stack and handed to every listener by constant reference.
struct Event {
    /// Wall-clock milliseconds since 1970-01-01, advancing with the monotonic clock.
    std::int64_t time = 0;
    /// Source file of the call site; null for a raw record, whose message listeners print undecorated.
    const char* file = nullptr;
    /// Function name of the call site; null for a raw record.
    const char* function = nullptr;
    /// Source line of the call site; 0 for a raw record.
    int line = 0;
    /// One of the lang::log::Priority values.
    int priority = 0;
    /// The rendered message.
    std::string message;
    /// A short subsystem or class name; may be empty.
    std::string tag;
};

} // namespace lang::log
