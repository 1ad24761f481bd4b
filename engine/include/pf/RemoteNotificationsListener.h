#pragma once

#include <string>

namespace pf {

/// Hears the remote (push) notifications the platform hands to the program; registered with
/// pf::detail::addRemoteNotificationsListener. Called on the thread that delivers the notification, with the
/// delivery lock held.
class RemoteNotificationsListener {
public:
    virtual ~RemoteNotificationsListener() = default;

    /// A remote notification arrived; `payload` is its content as JSON text.
    virtual void onRemoteNotificationReceived(const std::string& payload) = 0;

    /// The platform gave the program its remote-notification token, as upper-case hexadecimal text.
    virtual void onRemoteNotificationTokenReceived(const std::string& token) = 0;
};

} // namespace pf
