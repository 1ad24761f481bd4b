#include "pf/linux/NotificationScheduler.h"

#include <algorithm>
#include <io/IOException.h>
#include <lang/Log.h>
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
    removeNotification(eventName);

    util::JSON notification;
    notification["id"] = detail::NotificationScheduler::newId();
    notification["fireDate"] = fireDate;
    notification["alertBody"] = message;
    if (settings.getBoolean("notificationsSound")) {
        notification["soundName"] = "default";
    }
    notification["applicationIconBadgeNumber"] = 1;
    notification["userInfo"]["eventName"] = eventName;
    try {
        detail::NotificationScheduler::schedule(notification);
    } catch (const io::IOException& e) {
        logFailure(e);
        return false;
    }
    LocalNotificationsImpl::allLocalNotifications().push_back({notification.getString("id"), eventName});
    return true;
}

bool LocalNotifications::removeNotification(const std::string& eventName) {
    try {
        std::vector<ListedNotification>& listed = LocalNotificationsImpl::allLocalNotifications();
        const auto own =
            std::find_if(listed.begin(), listed.end(),
                         [&eventName](const ListedNotification& n) { return n.eventName == eventName; });
        if (own != listed.end()) {
            // It may have fired already; it is off the list either way.
            detail::NotificationScheduler::cancel(own->id);
            listed.erase(own);
            return true;
        }
        for (const util::JSON& notification : detail::NotificationScheduler::scheduled()) {
            if (LocalNotificationsImpl::getEventName(notification) == eventName) {
                return detail::NotificationScheduler::cancel(notification.getString("id"));
            }
        }
    } catch (const io::IOException& e) {
        logFailure(e);
    }
    return false;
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
