#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace lang::analytics {

/// One usage event, handed to every analytics listener by constant reference.
struct Event {
    /// Wall-clock milliseconds since 1970-01-01, on the same clock as the log.
    std::int64_t time = 0;
    /// The event's name.
    std::string name;
    /// A copy of the caller's parameters.
    std::map<std::string, std::string> parameters;
};

} // namespace lang::analytics
