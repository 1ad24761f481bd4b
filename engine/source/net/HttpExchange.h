#pragma once

#include <atomic>
#include <cstdint>
#include <net/HttpFailure.h>
#include <net/HttpRequest.h>
#include <net/HttpResponse.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace net::detail {

/// Request header lines: (lower-case name, value) pairs, each name once.
using HeaderLines = std::vector<std::pair<std::string, std::string>>;

/// The methods of an exchange.
enum class Method { Get, Post, Delete };

/// Whether `status` asks the client to go to the address of its "Location" header.
inline bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/// What one exchange (one request, one final response, no redirect followed) sends and where its body
/// bytes go.
struct HttpExchange {
    Method method = Method::Get;
    std::string url;
    /// The POST body; it must outlive the exchange (it is sent without a copy).
    const std::string* body = nullptr;
    /// Bound of each connection's making, in milliseconds; above 0.
    long connectTimeoutMillis = 10000;
    /// The transfer fails once it moves fewer than lowSpeedBytes a second over lowSpeedSeconds; both above 0.
    long lowSpeedBytes = 256;
    long lowSpeedSeconds = 30;
    /// The most body bytes after decoding.
    std::uint64_t replyLimit = 65536;
    /// Whether a gzip body is accepted and decoded; otherwise only "identity" is asked for.
    bool decodeGzip = true;
    /// Lower-case header names with their values as given (a leading blank included), in the order the
    /// names were first set.
    HeaderLines headers;
    /// Takes the body bytes instead of the response when set.
    HttpRequest::ReceiveFunction receiveFunction;
    /// Sees the head of a response that is not a redirect the caller follows, before its body.
    HttpRequest::HeadFunction headFunction;
    /// Whether the caller follows redirects: the body of a redirect with a "Location" then reaches neither
    /// the receive function nor the response, and the head function does not see it.
    bool callerFollowsRedirects = true;
    /// Ends the exchange once it reads true; null for none.
    const std::atomic<bool>* cancelFlag = nullptr;
};

/// Why an exchange brought no response: its kind, and the text that tells it.
struct TransportFailure {
    HttpFailure kind;
    std::string message;
};

/// Performs `exchange` on the calling thread through the platform's HTTP transport and fills `response`
/// with its response; `redirectUrl` receives the absolute address a redirect leads to (empty for any other
/// response).
///
/// @return nothing on success. On a transport failure `response.status` is 0 and the failure returned
///         tells why. An exception thrown by the receive or head function propagates once the transfer is
///         torn down.
std::optional<TransportFailure> perform(const HttpExchange& exchange, HttpResponse& response,
                                        std::string& redirectUrl);

/// Loads what perform() needs of the platform, once per process, if it is not loaded yet.
void loadTransport();

} // namespace net::detail
