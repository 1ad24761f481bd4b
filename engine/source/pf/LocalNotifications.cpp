#include "pf/linux/NotificationScheduler.h"

#include <algorithm>
#include <io/IOException.h>
#include <lang/Log.h>
#include <optional>
#include <pf/AppSettings.h>
#include <pf/LocalNotifications.h>
#include <vector>

namespace pf {

namespace {

/// A notification that this run scheduled: its id in the scheduler and its event name.
struct ListedNotification {
    std::string id;
    std::string eventName;
};

void logFailure(const io::IOException& e) {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "Local notifications: %s",
                   e.what());
}

} // namespace

class LocalNotifications::LocalNotificationsImpl : public lang::Object {
public:
    /// The notifications this run scheduled, in scheduling order, fired ones included.
    static std::vector<ListedNotification>& allLocalNotifications() {
        static std::vector<ListedNotification> notifications;
        return notifications;
    }

    static std::vector<LocalNotificationsListener*>& listeners() {
        static std::vector<LocalNotificationsListener*> registered;
        return registered;
    }

    /// The "eventName" of the notification's user information; empty when there is none.
    static std::string getEventName(const util::JSON& notification) {
        if (notification.hasObject("userInfo") && notification.get("userInfo").hasString("eventName")) {
            return notification.get("userInfo").getString("eventName");
        }
        return "";
    }

    /// What takeOut() found.
    struct Removal {
        /// Whether a notification under the name was cancelled.
        bool cancelled = false;
        /// The one this run scheduled under the name, to take off its list once the schedule is written.
        std::optional<std::string> ownId;
    };

    /// Cancels one notification scheduled under `eventName` in `pending`: the oldest that this run
    /// scheduled (cancelled even when it has fired already), else the first of `pending`.
    /// @return whether `pending` changed.
    static bool takeOut(std::vector<util::JSON>& pending, const std::string& eventName, Removal& removal) {
        const std::vector<ListedNotification>& listed = allLocalNotifications();
        const auto own =
            std::find_if(listed.begin(), listed.end(),
                         [&eventName](const ListedNotification& n) { return n.eventName == eventName; });
        auto found = pending.end();
        if (own != listed.end()) {
            removal.cancelled = true;
            removal.ownId = own->id;
            found = std::find_if(pending.begin(), pending.end(), [&own](const util::JSON& notification) {
                return notification.getString("id") == own->id;
            });
        } else {
            found =
                std::find_if(pending.begin(), pending.end(), [&eventName](const util::JSON& notification) {
                    return getEventName(notification) == eventName;
                });
            removal.cancelled = found != pending.end();
        }
        if (found == pending.end()) {
            return false;
        }
        pending.erase(found);
        return true;
    }

    /// Takes the notification of `removal` off this run's list.
    static void unlist(const Removal& removal) {
        std::vector<ListedNotification>& listed = allLocalNotifications();
        if (removal.ownId) {
            listed.erase(std::find_if(listed.begin(), listed.end(), [&removal](const ListedNotification& n) {
                return n.id == *removal.ownId;
            }));
        }
    }
};

LocalNotifications::LocalNotifications() : m_impl(new LocalNotificationsImpl) {}

LocalNotifications::~LocalNotifications() = default;

bool LocalNotifications::isSupported() {
    return true;
}

bool LocalNotifications::addNotificationAfter(const std::string& eventName, float seconds,
                                              const std::string& message, const std::string&,
                                              const std::string&) {
    const AppSettings settings;
    if (settings.isBoolean("notifications") && !settings.getBoolean("notifications")) {
        return false;
    }
    const double fireDate = detail::NotificationScheduler::secondsSince1970() + static_cast<double>(seconds);

    util::JSON notification;
    notification["id"] = detail::NotificationScheduler::newId();
    notification["fireDate"] = fireDate;
    notification["alertBody"] = message;
    if (settings.getBoolean("notificationsSound")) {
        notification["soundName"] = "default";
    }
    notification["applicationIconBadgeNumber"] = 1;
    notification["userInfo"]["eventName"] = eventName;
    // The earlier one goes and the new one comes in one read and one write of the schedule.
    LocalNotificationsImpl::Removal removal;
    try {
        const bool stored = detail::NotificationScheduler::update([&](std::vector<util::JSON>& pending) {
            LocalNotificationsImpl::takeOut(pending, eventName, removal);
            pending.push_back(notification);
            return true;
        });
        // The schedule is kept unread for the run (said once as it was read): nothing can be scheduled.
        if (!stored) {
            return false;
        }
    } catch (const io::IOException& e) {
        logFailure(e);
        return false;
    }
    LocalNotificationsImpl::unlist(removal);
    LocalNotificationsImpl::allLocalNotifications().push_back({notification.getString("id"), eventName});
    return true;
}

bool LocalNotifications::removeNotification(const std::string& eventName) {
    LocalNotificationsImpl::Removal removal;
    try {
        if (!detail::NotificationScheduler::update([&](std::vector<util::JSON>& pending) {
                return LocalNotificationsImpl::takeOut(pending, eventName, removal);
            })) {
            return false;
        }
    } catch (const io::IOException& e) {
        logFailure(e);
        return false;
    }
    LocalNotificationsImpl::unlist(removal);
    return removal.cancelled;
}

void LocalNotifications::addListener(LocalNotificationsListener* listener) {
    std::vector<LocalNotificationsListener*>& listeners = LocalNotificationsImpl::listeners();
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) {
        listeners.push_back(listener);
    }
}

void LocalNotifications::removeListener(LocalNotificationsListener* listener) {
    std::vector<LocalNotificationsListener*>& listeners = LocalNotificationsImpl::listeners();
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void LocalNotifications::notifyListeners(const std::string& eventName) {
    const std::vector<LocalNotificationsListener*> listeners = LocalNotificationsImpl::listeners();
    for (LocalNotificationsListener* listener : listeners) {
        listener->onNotificationOpened(eventName);
    }
}

} // namespace pf
