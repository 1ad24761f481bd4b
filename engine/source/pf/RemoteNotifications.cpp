/*
 * Hands push tokens and payloads to a process-wide list of listeners and remembers the latest of
 * each for callers that ask later. Both kinds go through deliver(), which differs only in the
 * string it updates and the listener method it calls. One mutex guards the list and both strings,
 * and it stays locked during the callbacks, so other threads that add, remove or ask wait until a
 * delivery is over.
 */
#include <algorithm>
#include <lang/Mutex.h>
#include <lang/MutexLock.h>
#include <pf/RemoteNotifications.h>
#include <vector>

namespace pf::detail {

namespace {

struct RemoteNotifications {
    lang::Mutex mutex; // guards the three below
    std::vector<RemoteNotificationsListener*> listeners;
    std::string lastPayload;
    std::string lastToken;
};

RemoteNotifications& remoteNotifications() {
    static RemoteNotifications state;
    return state;
}

/// Calls `call` with `text` on every listener, in order, that is still in the list when its turn comes, and
/// then keeps `text` in `last`, all under the lock.
template <class Call>
void deliver(const std::string& text, std::string& last, Call call) {
    RemoteNotifications& state = remoteNotifications();
    lang::MutexLock lock(state.mutex);
    // The loop runs over a copy, so a change to the list during a callback cannot invalidate its
    // iterators. A listener added meanwhile is first called for the next text.
    const std::vector<RemoteNotificationsListener*> listeners = state.listeners;
    for (RemoteNotificationsListener* listener : listeners) {
        if (std::find(state.listeners.begin(), state.listeners.end(), listener) != state.listeners.end()) {
            call(*listener, text);
        }
    }
    // Set after the callbacks, so while they run `last` still holds the previous text, and it
    // keeps that text if one of them throws.
    last = text;
}

} // namespace

void remoteNotificationTokenReceived(const std::string& token) {
    // Only a reference to the string is taken outside the lock; deliver() assigns it while holding
    // the mutex.
    deliver(token, remoteNotifications().lastToken,
            [](RemoteNotificationsListener& listener, const std::string& text) {
                listener.onRemoteNotificationTokenReceived(text);
            });
}

void notifyRemoteNotificationListeners(const std::string& payload) {
    deliver(payload, remoteNotifications().lastPayload,
            [](RemoteNotificationsListener& listener, const std::string& text) {
                listener.onRemoteNotificationReceived(text);
            });
}

void addRemoteNotificationsListener(RemoteNotificationsListener* listener) {
    RemoteNotifications& state = remoteNotifications();
    lang::MutexLock lock(state.mutex);
    // A listener added twice is kept once, so it hears each text once and a single removal is
    // enough.
    if (std::find(state.listeners.begin(), state.listeners.end(), listener) == state.listeners.end()) {
        state.listeners.push_back(listener);
    }
}

void removeRemoteNotificationsListener(RemoteNotificationsListener* listener) {
    RemoteNotifications& state = remoteNotifications();
    lang::MutexLock lock(state.mutex);
    state.listeners.erase(std::remove(state.listeners.begin(), state.listeners.end(), listener),
                          state.listeners.end());
}

std::string getLastRemoteNotificationToken() {
    RemoteNotifications& state = remoteNotifications();
    lang::MutexLock lock(state.mutex);
    return state.lastToken;
}

std::string getLastRemoteNotificationPayload() {
    RemoteNotifications& state = remoteNotifications();
    lang::MutexLock lock(state.mutex);
    return state.lastPayload;
}

} // namespace pf::detail
