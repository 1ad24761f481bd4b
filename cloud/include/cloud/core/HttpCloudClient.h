#pragma once

#include <cloud/Identity.h>
#include <cloud/Request.h>
#include <net/HttpResponse.h>

namespace nimbl {

class BrellowRequest;
class HttpClient;

/// Authorised exchanges with the cloud's services: each request carries the identity's access token in
/// "X-Access-Token", a 401 or 403 answer makes the identity log in once more and the request go out once
/// more, and any final status outside 200..299 is an error.
///
/// The token goes only to addresses that nimbl::Cloud::isTrustedAddress() accepts (https, or loopback http in
/// development), and follows redirects only within the request's origin (nimbl::CloudNetworkAccessProxy).
///
/// Keeps no state of its own: make one where needed, on any thread.
class HttpCloudClient {
public:
    HttpCloudClient();

    /// GETs `request` with the access token.
    /// @throws nimbl::CloudServiceException with the response body as message (net::loggedBody: at most 512
    ///         bytes, control characters escaped, since callers log it) and the HTTP status for a final
    ///         status outside 200..299; "Refusing to send the access token to an address that is not https";
    ///         and what the identity's login and the transport throw.
    net::HttpResponse get(Identity& identity, const Request& request,
                          Identity::AccessTokenRetrievalMode mode);

    /// POSTs `request` with the access token; fails as get() does.
    net::HttpResponse post(Identity& identity, const Request& request,
                           Identity::AccessTokenRetrievalMode mode);

    /// POSTs the service request, addressed through the identity's service configuration.
    net::HttpResponse post(Identity& identity, const BrellowRequest& request,
                           Identity::AccessTokenRetrievalMode mode);

private:
    enum class Method { Get, Post };

    net::HttpResponse exchange(Method method, Identity& identity, const Request& request,
                               Identity::AccessTokenRetrievalMode mode);
    net::HttpResponse send(Method method, const Request& request, const std::string& accessToken);

    HttpClient* m_client;
};

} // namespace nimbl
