#pragma once

#include <optional>
#include <string>

namespace net {

/// Where a URL leads: its scheme, host and port. Two URLs of one origin reach the same server the same way;
/// the HTTP client follows a redirect of a request that carries secrets only within its origin.
///
/// ```
/// const std::optional<net::UrlOrigin> origin = net::UrlOrigin::of("https://Cloud.example/a?b=1");
/// // origin->scheme == "https", origin->host == "cloud.example", origin->port == "443"
/// ```
struct UrlOrigin {
    /// Lower case: "https".
    std::string scheme;
    /// Lower case; an IPv6 address keeps its brackets: "[::1]".
    std::string host;
    /// The port written in the URL, else the scheme's default: "443".
    std::string port;

    /// The origin of the absolute URL `url`; nothing when it cannot be read or has no host.
    static std::optional<UrlOrigin> of(const std::string& url);

    /// Whether the host names this machine: "localhost", 127.0.0.0/8 or ::1.
    bool isLoopback() const;

    /// "scheme://host:port", for messages: no path, query or credentials.
    std::string toString() const;

    bool operator==(const UrlOrigin& other) const {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
    bool operator!=(const UrlOrigin& other) const { return !(*this == other); }
};

} // namespace net
