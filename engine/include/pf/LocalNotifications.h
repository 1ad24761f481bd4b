#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <pf/LocalNotificationsListener.h>
#include <string>

namespace pf {

/// Schedules and cancels local notifications, each identified by the event name it carries in its user
/// information ({"eventName": name}).
///
/// The schedule outlives the run: on the desktop it is the file "localnotifications.json" in the
/// application-data folder, so a notification scheduled in one run is found, and can be cancelled, in the
/// next. A notification whose time has come is no longer scheduled. A schedule file that is no schedule of
/// the program's (not JSON, not of its form, no regular file) is moved aside with one WARNING, and an empty
/// schedule takes its place at once; one that cannot be read is kept as it is, and nothing can be scheduled
/// or cancelled in that run. The user's switches are read through pf::AppSettings: "notifications" turned
/// off stops all scheduling, and only "notificationsSound" turned on gives a notification the default sound.
///
/// ```
/// pf::LocalNotifications notifications;
/// notifications.removeNotification("race_released");
/// notifications.addNotificationAfter("race_released", 3600.0f, "The race is open!", "", "");
/// ```
///
/// Main thread only.
class LocalNotifications : public lang::Object {
public:
    LocalNotifications();
    ~LocalNotifications() override;

    /// Always true.
    static bool isSupported();

    /// Schedules a notification showing `message` `seconds` from now, replacing one scheduled earlier under
    /// `eventName`. `icon` and `sound` are not used: the sound follows the user's "notificationsSound".
    /// @return true when the notification was scheduled; false when the user turned "notifications" off
    ///         (the earlier notification then stays) or the schedule could not be written (logged).
    bool addNotificationAfter(const std::string& eventName, float seconds, const std::string& message,
                              const std::string& icon, const std::string& sound);

    /// Cancels one notification scheduled under `eventName`: the oldest that this run scheduled, else the
    /// first of the schedule, which holds those of earlier runs.
    /// @return true when a notification was cancelled.
    bool removeNotification(const std::string& eventName);

    /// Registers `listener` (not owned) for notifications that the user opens; a second registration of the
    /// same listener adds nothing.
    static void addListener(LocalNotificationsListener* listener);

    /// Unregisters `listener`.
    static void removeListener(LocalNotificationsListener* listener);

    /// Passes `eventName` to every listener in registration order: the shell calls it when the user opens
    /// the program from a notification.
    static void notifyListeners(const std::string& eventName);

private:
    class LocalNotificationsImpl;
    lang::Ptr<LocalNotificationsImpl> m_impl;
};

} // namespace pf
