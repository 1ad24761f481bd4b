/*
 * Holds what the cloud code shares across the process: the HTTP client, the default time-out, the
 * rule for acceptable addresses and the clock.
 */
#include <atomic>
#include <cloud/Cloud.h>
#include <cloud/CloudSettings.h>
#include <cloud/HttpClient.h>
#include <ctime>
#include <net/UrlOrigin.h>

namespace nimbl {

namespace {

std::int64_t systemClock() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::atomic<std::int64_t (*)()> currentClock{&systemClock};

} // namespace

HttpClient& Cloud::getClientInstance() {
    static HttpClient client;
    return client;
}

int Cloud::requestTimeout() {
    // HttpClient takes over only a positive value, so 0 means no default time-out.
    return 0;
}

bool Cloud::isTrustedAddress(const std::string& url) {
    const std::optional<net::UrlOrigin> origin = net::UrlOrigin::of(url);
    if (!origin)
        return false;
    if (origin->scheme == "https")
        return true;
    // The setting is read last, so only a loopback http address can meet the exception that an
    // unreadable setting throws.
    return origin->scheme == "http" && origin->isLoopback() && CloudSettings::allowsLoopbackHttp();
}

std::int64_t Cloud::now() {
    return currentClock.load()();
}

void Cloud::setClock(std::int64_t (*clock)()) {
    // Null is never stored, which is why now() calls the pointer unchecked.
    currentClock.store(clock != nullptr ? clock : &systemClock);
}

} // namespace nimbl
