#pragma once

#include <cloud/Request.h>
#include <memory>
#include <net/HttpResponse.h>

namespace nimbl {

class NetworkAccessProxy;

/// Sends nimbl::Request values through a nimbl::CloudNetworkAccessProxy and reports every failure below the
/// request layer as a nimbl::CloudServiceException with status -1 (a transport failure carries its kind,
/// net::HttpFailure, which the log names: CloudServiceException::cause()):
///
/// | failure                                                   | message                            |
/// |-----------------------------------------------------------|------------------------------------|
/// | transport, empty 200 answer, malformed header line, cancel, | "HTTP Exception: " + the reason    |
/// | refused redirect, reply over its limit                    |                                    |
/// | another standard exception                                | "Standard exception: " + what()    |
/// | anything else                                             | "Unknown exception"                |
///
/// It never judges a status: every response comes back as received. The connection time-out is the
/// request's own when not 0, else nimbl::Cloud::requestTimeout() when above 0, else the HTTP client's
/// default (10 s); the transfer itself is bounded by the HTTP client's low-speed limit.
///
/// Safe to use from several threads at once; nimbl::Cloud::getClientInstance() is the shared one.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// GETs the request's URL with its header lines. @throws nimbl::CloudServiceException as above.
    net::HttpResponse get(const Request& request);

    /// POSTs the request's body to its URL with its header lines. @throws nimbl::CloudServiceException.
    net::HttpResponse post(const Request& request);

private:
    enum class Method { Get, Post };

    net::HttpResponse send(Method method, const Request& request);

    std::unique_ptr<NetworkAccessProxy> m_proxy;
};

} // namespace nimbl
