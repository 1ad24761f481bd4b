#pragma once

#include <string>

namespace pf {

/// Hears that the user opened the program from a local notification; registered with
/// pf::LocalNotifications::addListener.
class LocalNotificationsListener {
public:
    virtual ~LocalNotificationsListener() = default;

    /// The user opened the notification scheduled under `eventName`. Main thread.
    virtual void onNotificationOpened(const std::string& eventName) = 0;
};

} // namespace pf
