#pragma once

#include <cloud/analytics/analyticsevents.pb.h>
#include <lang/analytics/Event.h>
#include <string>

namespace nimbl::analytics {

/// Turns logged analytics events into the form the collector receives.
class EventConverter {
public:
    /// The collector's event: the name, the timestamp text of the event's time moved by `offsetSeconds` (the
    /// server clock's lead over the device's) and one parameter per entry, in key order.
    static Event eventToCollectorEvent(const lang::analytics::Event& event, int offsetSeconds);

    /// The local time of `millis` (milliseconds since 1970) as "yyyy-mm-ddThh:mm:ss.mmm" and the offset from
    /// UTC as a sign and four digits: "2026-12-14T10:00:00.042+0000". Empty when it cannot be formatted.
    static std::string timeToString(const long long& millis);
};

} // namespace nimbl::analytics
