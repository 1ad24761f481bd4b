#pragma once

#include <string>

namespace net::detail {

/// Which redirects an exchange may follow. A request that carries secrets stays in its origin (scheme, host
/// and port: https never turns into http); a media download goes to any https address, and to http ones on
/// this machine when `loopbackHttp` (development only).
struct RedirectRule {
    bool media = false;
    bool loopbackHttp = false;

    /// Why the redirect from `from` to `to` (both absolute) is refused, or empty when it may be followed.
    /// The text names origins only, never a path or a query.
    std::string refusal(const std::string& from, const std::string& to) const;
};

} // namespace net::detail
