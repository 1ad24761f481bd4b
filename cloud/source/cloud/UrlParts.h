#pragma once

#include <optional>
#include <string>

namespace nimbl::detail {

/// Where a URL leads: its lower-case scheme and host and its port (the scheme's default when none is given).
struct UrlOrigin {
    std::string scheme;
    std::string host;
    std::string port;

    bool operator==(const UrlOrigin& other) const {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
};

/// The origin of an absolute URL; nothing when it cannot be read or has no host.
std::optional<UrlOrigin> originOf(const std::string& url);

/// `reference` (a redirect's "Location", absolute or relative) resolved against `base`; empty when either
/// cannot be read.
std::string resolveUrl(const std::string& base, const std::string& reference);

/// Whether `host` (as originOf() gives it) names this machine: "localhost", 127.0.0.0/8 or ::1.
bool isLoopbackHost(const std::string& host);

} // namespace nimbl::detail
