#pragma once

#include <string>

namespace net {

/// An absolute URL split into its parts as libcurl reads it, which is how the HTTP client reads every URL
/// it is given, or why the text is no well-formed URL: a setting that holds an address is checked with it
/// once, rather than failing at every request.
///
/// Beyond what libcurl refuses, a host must be a host name (RFC 1123: labels of letters, digits and
/// hyphens, a hyphen at neither end of a label, the last label not all digits, an optional final dot) or an
/// IP address, and a port must be from 1 to 65535.
///
/// ```
/// const net::UrlParts url = net::UrlParts::of("https://Games.Example:8443/api?x");
/// // url.fault == NONE, url.scheme == "https", url.host == "games.example", url.port == "8443",
/// // url.path == "/api", url.hasQuery
/// net::UrlParts::of("https://exa mple.com").fault; // BAD_HOST
/// ```
///
/// Loads libcurl (net::HttpRequest::loadTransport()) on its first use. Any thread.
struct UrlParts {
    /// Why a text is no well-formed absolute URL.
    enum class Fault {
        NONE,
        /// Not an absolute URL with a scheme libcurl knows: "example.com", "not a url", "https:host", a
        /// control character or a space outside the host.
        MALFORMED,
        /// "https://", "https://:443".
        NO_HOST,
        /// Neither a host name nor an IP address: "https://exa mple.com", "https://[::1",
        /// "https://a_b.example".
        BAD_HOST,
        /// Not a number from 1 to 65535: "https://host:99999", "https://host:port", "https://host:0".
        BAD_PORT,
        /// A user name or a password before the host: "https://user@host".
        USER_PART,
        /// libcurl cannot be loaded, so nothing can be told of the text; the HTTP client fails every request
        /// for the same reason.
        NO_LIBRARY,
    };

    Fault fault = Fault::NONE;
    /// Lower case: "https".
    std::string scheme;
    /// Lower case; an IPv4 address as libcurl connects to it ("127.1" is "127.0.0.1"), an IPv6 address in
    /// brackets: "[::1]".
    std::string host;
    /// As written, without leading zeros; empty when the URL gives none.
    std::string port;
    /// "/" when the URL gives none.
    std::string path;
    /// Whether a "?" starts a query, empty or not.
    bool hasQuery = false;
    /// Whether a "#" starts a fragment, empty or not.
    bool hasFragment = false;

    /// The parts of `url`, or only the fault when it is no well-formed absolute URL.
    static UrlParts of(const std::string& url);

    /// What `fault` means, as a clause of a message: "its host is neither a host name nor an IP address";
    /// empty for NONE.
    static const char* describe(Fault fault);
};

} // namespace net
