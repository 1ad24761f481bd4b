#pragma once

#include <functional>
#include <string>
#include <util/JSON.h>
#include <vector>

namespace pf::detail {

/// The desktop's scheduler of local notifications: the notifications still to come, of this run and of
/// earlier ones, in scheduling order, kept in the application-data file "localnotifications.json" as
/// {"notifications": [...]}.
///
/// A notification is an Object: "id" (a text unique to it), "fireDate" (seconds since 1970), "alertBody",
/// "soundName" ("default", only when it plays a sound), "applicationIconBadgeNumber" and "userInfo". Once
/// its fire date has passed it has fired and is no longer scheduled. The file is rewritten as a whole;
/// processes sharing it are not coordinated.
///
/// The file is checked as a whole against its schema when it is read: "notifications" a required array
/// whose elements each have a string "id", a finite number "fireDate" and, when present, a "userInfo"
/// object whose "eventName" is a string. A file its schema refuses is logged ("Ignoring
/// localnotifications.json: "notifications[0].fireDate" is missing") and holds nothing, as one that is not
/// JSON: the next write replaces it.
class NotificationScheduler {
public:
    /// The notifications still to come, in scheduling order.
    /// @throws io::IOException when the file exists but cannot be read.
    static std::vector<util::JSON> scheduled();

    /// Reads the schedule once, lets `change` edit the notifications still to come, and writes them back
    /// when `change` returns true: a change of several steps reads and writes the file once.
    /// @throws io::IOException when the file cannot be read or written; nothing is written then.
    static void update(const std::function<bool(std::vector<util::JSON>& pending)>& change);

    /// The wall clock in which fire dates are given.
    static double secondsSince1970();

    /// A new id, unique among the ids of every run.
    static std::string newId();
};

} // namespace pf::detail
