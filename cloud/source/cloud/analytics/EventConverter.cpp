/*
 * Turns a logged event into the collector's message, with its time shifted by the server's clock
 * offset and written as local time with milliseconds and zone.
 */
#include <cloud/analytics/analyticsevents.pb.h>
#include <cloud/analytics/EventConverter.h>
#include <cstdio>
#include <ctime>

namespace nimbl::analytics {

Event EventConverter::eventToCollectorEvent(const lang::analytics::Event& event, int offsetSeconds) {
    Event converted;
    converted.set_name(event.name);
    // Widened before multiplying: as an int, the product would overflow beyond 2,147,483 seconds,
    // about 25 days.
    converted.set_timestamp(timeToString(event.time + static_cast<long long>(offsetSeconds) * 1000));
    for (const auto& [key, value] : event.parameters) {
        Parameter* parameter = converted.add_parameters();
        parameter->set_key(key);
        parameter->set_value(value);
    }
    return converted;
}

std::string EventConverter::timeToString(const long long& millis) {
    // Whole seconds rounded down, so that the milliseconds are never negative.
    long long seconds = millis / 1000;
    long long remainder = millis % 1000;
    // Division truncates towards zero, so -1 ms gives 0 s and -1 ms; this makes it -1 s and 999
    // ms.
    if (remainder < 0) {
        --seconds;
        remainder += 1000;
    }
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (::localtime_r(&time, &local) == nullptr)
        return "";
    char date[32];
    char zone[16];
    const std::size_t dateLength = std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::size_t zoneLength = std::strftime(zone, sizeof zone, "%z", &local);
    if (dateLength == 0 || zoneLength == 0)
        return "";
    // Holds both buffers, the dot and three digits with room to spare.
    char text[sizeof date + sizeof zone + 24];
    std::snprintf(text, sizeof text, "%s.%03lld%s", date, remainder, zone);
    return text;
}

} // namespace nimbl::analytics
