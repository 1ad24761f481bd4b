#pragma once

#include <cloud/NetworkAccessProxy.h>

namespace nimbl {

/// nimbl::NetworkAccessProxy over the engine's net::HttpRequest: a new request object per call, every header
/// line handed over in the set's order.
///
/// A request that carries an access token ("X-Access-Token") follows redirects only within its origin
/// (scheme, host and port), at most five of them; a redirect elsewhere comes back as the response, so that
/// the token never reaches another host. Other requests follow redirects as net::HttpRequest does.
///
/// Keeps no state: calls from several threads at once are independent.
class CloudNetworkAccessProxy : public NetworkAccessProxy {
public:
    net::HttpResponse get(const std::string& url, const std::set<std::string>& headers, int timeout,
                          const std::atomic<bool>* cancel) override;
    net::HttpResponse post(const std::string& url, const std::string& body, const std::set<std::string>& headers,
                           int timeout, const std::atomic<bool>* cancel) override;
    net::HttpResponse del(const std::string& url, const std::set<std::string>& headers, int timeout,
                          const std::atomic<bool>* cancel) override;
};

} // namespace nimbl
