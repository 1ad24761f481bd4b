#include "pf/linux/NotificationScheduler.h"

#include "pf/linux/AppDataJSON.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <unistd.h>

namespace pf::detail {

namespace {

const char* const SCHEDULE_FILE = "localnotifications.json";

bool isPending(const util::JSON& notification, double now) {
    return notification.hasNumber("fireDate") && notification.getDouble("fireDate") > now &&
           notification.hasString("id");
}

void store(const std::vector<util::JSON>& notifications) {
    util::JSON schedule;
    schedule["notifications"] = util::JSON::Elements(notifications);
    writeAppDataJSON(SCHEDULE_FILE, schedule);
}

} // namespace

std::vector<util::JSON> NotificationScheduler::scheduled() {
    const util::JSON schedule = readAppDataJSON(SCHEDULE_FILE);
    std::vector<util::JSON> pending;
    if (schedule.hasArray("notifications")) {
        const double now = secondsSince1970();
        for (const util::JSON& notification : schedule.getArray("notifications")) {
            if (isPending(notification, now)) {
                pending.push_back(notification);
            }
        }
    }
    return pending;
}

void NotificationScheduler::schedule(const util::JSON& notification) {
    std::vector<util::JSON> notifications = scheduled();
    notifications.push_back(notification);
    store(notifications);
}

bool NotificationScheduler::cancel(const std::string& id) {
    std::vector<util::JSON> notifications = scheduled();
    const auto found =
        std::find_if(notifications.begin(), notifications.end(),
                     [&id](const util::JSON& notification) { return notification.getString("id") == id; });
    if (found == notifications.end()) {
        return false;
    }
    notifications.erase(found);
    store(notifications);
    return true;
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
