#pragma once

#include <atomic>
#include <net/HttpRequest.h>
#include <net/HttpResponse.h>
#include <string>
#include <utility>
#include <vector>

namespace net::detail {

/// Request header lines: (lower-case name, value) pairs, each name once.
using HeaderLines = std::vector<std::pair<std::string, std::string>>;

/// The methods of an exchange.
enum class Method { Get, Post, Delete };

/// What one exchange sends and where its body bytes go.
struct HttpExchange {
    Method method = Method::Get;
    std::string url;
    /// The POST body; it must outlive the exchange (it is sent without a copy).
    const std::string* body = nullptr;
    /// Bound of the whole exchange, in milliseconds; above 0.
    long timeoutMillis = 60000;
    /// Lower-case header names with their values as given (a leading blank included), in the order the
    /// names were first set.
    HeaderLines headers;
    /// Takes the body bytes instead of the response when set.
    HttpRequest::ReceiveFunction receiveFunction;
    /// Whether redirects are followed; without, a redirect is the final response.
    bool followRedirects = true;
    /// Ends the exchange once it reads true; null for none.
    const std::atomic<bool>* cancelFlag = nullptr;
};

/// Performs `exchange` on the calling thread through the platform's HTTP transport and fills `response`
/// with the final response.
///
/// @return an empty text on success. On a transport failure `response.status` is 0 and the returned text
///         tells why. An exception thrown by the receive function propagates once the transfer is torn
///         down.
std::string perform(const HttpExchange& exchange, HttpResponse& response);

} // namespace net::detail
