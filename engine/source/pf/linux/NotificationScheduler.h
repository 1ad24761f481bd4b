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
/// object whose "eventName" is a string. It is read as detail::readAppDataJSON() reads it: a file its schema
/// refuses, or that is not JSON (or no regular file, or above its bound), is moved aside with one WARNING and
/// holds nothing, and a fresh, empty schedule ({"notifications":[]}) takes its place at once; a file that
/// cannot be read is kept, holds nothing, and is not written in the run.
class NotificationScheduler {
public:
    /// The notifications still to come, in scheduling order.
    static std::vector<util::JSON> scheduled();

    /// Reads the schedule once, lets `change` edit the notifications still to come, and writes them back
    /// when `change` returns true: a change of several steps reads and writes the file once.
    /// @return false when the change could not be kept, the file being kept unread in this run.
    /// @throws io::IOException when the file cannot be written; the old one then stays.
    static bool update(const std::function<bool(std::vector<util::JSON>& pending)>& change);

    /// The wall clock in which fire dates are given.
    static double secondsSince1970();

    /// A new id, unique among the ids of every run.
    static std::string newId();
};

} // namespace pf::detail
