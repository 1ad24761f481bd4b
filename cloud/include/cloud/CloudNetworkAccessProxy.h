#pragma once

#include <cloud/NetworkAccessProxy.h>

namespace nimbl {

/// nimbl::NetworkAccessProxy over the engine's net::HttpRequest: a new request object per call, every header
/// line handed over in the set's order.
///
/// Every cloud request carries a secret (a signed form, an access token, a device id), so each keeps the
/// HTTP client's defaults: redirects only within its origin (a redirect elsewhere fails the call before
/// anything reaches the other host) and a reply of JSON size (net::HttpRequest).
///
/// Keeps no state: calls from several threads at once are independent.
class CloudNetworkAccessProxy : public NetworkAccessProxy {
public:
    net::HttpResponse get(const std::string& url, const std::set<std::string>& headers, int timeout,
                          const std::atomic<bool>* cancel) override;
    net::HttpResponse post(const std::string& url, const std::string& body,
                           const std::set<std::string>& headers, int timeout,
                           const std::atomic<bool>* cancel) override;
    net::HttpResponse del(const std::string& url, const std::set<std::string>& headers, int timeout,
                          const std::atomic<bool>* cancel) override;
};

} // namespace nimbl
