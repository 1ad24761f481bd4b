#pragma once

#include <pf/RemoteNotificationsListener.h>
#include <string>

/// The process-wide hand-off of remote notifications from the platform's entry points to the listeners.
///
/// One recursive lock guards the listener list and the last token and payload, so every function here may
/// be called from any thread. Listeners are held as raw pointers: remove one before destroying it.
namespace pf::detail {

/// Passes `token` to every listener in the order they were added, then keeps it as the last token. An
/// exception from a listener propagates, and the token is then not kept.
void remoteNotificationTokenReceived(const std::string& token);

/// Passes `payload` (JSON text) to every listener in the order they were added, then keeps it as the last
/// payload. An exception from a listener propagates, and the payload is then not kept.
void notifyRemoteNotificationListeners(const std::string& payload);

/// Appends `listener` to the list unless it is already there.
void addRemoteNotificationsListener(RemoteNotificationsListener* listener);

/// Takes `listener` out of the list; a listener not in the list is ignored. A listener may remove itself, or
/// another, while it is being called.
void removeRemoteNotificationsListener(RemoteNotificationsListener* listener);

/// The last token passed on; empty until one was.
std::string getLastRemoteNotificationToken();

/// The last payload passed on; empty until one was.
std::string getLastRemoteNotificationPayload();

} // namespace pf::detail
