#include "pf/linux/NotificationScheduler.h"

#include "pf/linux/AppDataJSON.h"

#include <chrono>
#include <limits>
#include <string>
#include <unistd.h>
#include <util/JSONSchema.h>

namespace pf::detail {

namespace {

const char* const SCHEDULE_FILE = "localnotifications.json";

/// The range of a fire date, in seconds since 1970: any finite one (one in the past has fired).
constexpr double EARLIEST_FIRE_DATE = std::numeric_limits<double>::lowest();
constexpr double LATEST_FIRE_DATE = std::numeric_limits<double>::max();

/// A notification as the schedule keeps it: the members the scheduler and pf::LocalNotifications read.
const util::Schema NOTIFICATION = util::Schema::object({
    util::Schema::required("id", util::Schema::string()),
    util::Schema::required("fireDate", util::Schema::real(EARLIEST_FIRE_DATE, LATEST_FIRE_DATE)),
    util::Schema::optional("userInfo", util::Schema::object({
                                           util::Schema::optional("eventName", util::Schema::string()),
                                       })),
});

/// The schedule file.
const util::Schema SCHEDULE = util::Schema::object({
    util::Schema::required("notifications", util::Schema::array(NOTIFICATION)),
});

/// Whether `notification`, which follows NOTIFICATION, is still to come at `now`.
bool isPending(const util::JSON& notification, double now) {
    return util::readReal(notification, "fireDate", EARLIEST_FIRE_DATE, LATEST_FIRE_DATE) > now;
}

/// The schedule file holding `notifications`.
util::JSON scheduleOf(const std::vector<util::JSON>& notifications) {
    util::JSON schedule;
    schedule["notifications"] = util::JSON::Elements(notifications);
    return schedule;
}

/// @return false when the schedule is kept unread in this run, and nothing was written.
bool store(const std::vector<util::JSON>& notifications) {
    return writeAppDataJSON(SCHEDULE_FILE, scheduleOf(notifications));
}

} // namespace

std::vector<util::JSON> NotificationScheduler::scheduled() {
    // A schedule set aside holds nothing that can be trusted: an empty one takes its place at once.
    const util::JSON schedule = readAppDataJSON(SCHEDULE_FILE, SCHEDULE, scheduleOf({}));
    std::vector<util::JSON> pending;
    if (!schedule.isNull()) {
        const double now = secondsSince1970();
        for (const util::JSON& notification : schedule.getArray("notifications")) {
            if (isPending(notification, now)) {
                pending.push_back(notification);
            }
        }
    }
    return pending;
}

bool NotificationScheduler::update(const std::function<bool(std::vector<util::JSON>& pending)>& change) {
    std::vector<util::JSON> notifications = scheduled();
    return !change(notifications) || store(notifications);
}

double NotificationScheduler::secondsSince1970() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string NotificationScheduler::newId() {
    static unsigned counter = 0;
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return std::to_string(micros) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

} // namespace pf::detail
