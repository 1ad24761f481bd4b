#pragma once

#include <cstdint>
#include <string>

namespace nimbl {

class HttpClient;

/// The process-wide parts of the cloud client: the shared HTTP client, the default time-out, the rule for
/// addresses that may receive an access token, and the clock of token expiry.
namespace Cloud {

/// The shared client, made on first use (thread-safe) and destroyed at process exit.
HttpClient& getClientInstance();

/// The default connection time-out in milliseconds of requests that set none: 0, none.
int requestTimeout();

/// Whether an access token may be sent to `url`: an https URL with a host, or, when the setting
/// "cloudLoopbackHttp" is "true" (development only), an http URL whose host is a loopback address
/// ("localhost", 127.0.0.0/8 or [::1]).
bool isTrustedAddress(const std::string& url);

/// The wall-clock time in seconds since 1970 by which tokens expire.
std::int64_t now();

/// Ten years in seconds, of 366 days each: the longest life that a reply may give what it hands out (an
/// access token, a stored game list), so that a time it names stays far from the end of 64 bits.
constexpr std::int64_t TEN_YEARS_SECONDS = 10LL * 366 * 24 * 3600;

/// Replaces the clock of now(), for tests; null restores the system clock. Any thread.
void setClock(std::int64_t (*clock)());

} // namespace Cloud

} // namespace nimbl
