#pragma once

#include <string>
#include <vector>

namespace net {

/// The outcome of one HTTP exchange, a plain value copied freely.
struct HttpResponse {
    /// The status code of the last response received; a returned response never holds 0.
    int status = 0;

    /// The body bytes as received; empty when a receive function took them.
    std::string body;

    /// The absolute URL of the response: the final one after any redirects.
    std::string url;

    /// The header lines of the final response, each "Name: value", in the order received.
    std::vector<std::string> headers;

    /// The cookies the process-wide cookie store holds for `url` after the response, one line each of seven
    /// tab-separated fields: domain, "TRUE", path, "TRUE" or "FALSE" (secure), the expiry in whole seconds
    /// since 1970 (empty for a session cookie), name, value.
    std::vector<std::string> cookies;
};

} // namespace net
