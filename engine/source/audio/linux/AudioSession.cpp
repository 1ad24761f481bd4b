/*
 * Keeps the process-wide session state in globals. The listener and its user data form a pair and
 * change together under one mutex; the category and the active flag are independent atomics.
 */
#include "audio/linux/AudioSession.h"

#include <atomic>
#include <mutex>

namespace audio::detail::session {

namespace {

std::mutex g_mutex;
InterruptionListener g_listener = nullptr;
void* g_userData = nullptr;
std::atomic<Category> g_category{CATEGORY_NONE};
std::atomic<bool> g_active{false};

} // namespace

bool initialize(InterruptionListener listener, void* userData) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_listener = listener;
    g_userData = userData;
    return true;
}

void setCategory(Category category) {
    g_category = category;
}

Category category() {
    return g_category;
}

void setActive(bool active) {
    g_active = active;
}

bool isActive() {
    return g_active;
}

void reportInterruption(uint32_t state) {
    // The pair is copied under the lock and called after its release, so a listener may call
    // initialize() without deadlocking on the mutex.
    InterruptionListener listener = nullptr;
    void* userData = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        listener = g_listener;
        userData = g_userData;
    }
    if (listener)
        listener(userData, state);
}

} // namespace audio::detail::session
