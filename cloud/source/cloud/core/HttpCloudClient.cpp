/*
 * Sends GET and POST requests carrying an identity's access token and returns the response only if
 * its status is 2xx. The public methods all pass through exchange, which checks the address,
 * obtains the token, and logs in and tries once more when the token is refused. Any other outcome
 * becomes a CloudServiceException.
 */
#include <cloud/Cloud.h>
#include <cloud/CloudServiceException.h>
#include <cloud/HttpClient.h>
#include <cloud/core/BrellowRequest.h>
#include <cloud/core/HttpCloudClient.h>
#include <net/LoggedBody.h>

namespace nimbl {

HttpCloudClient::HttpCloudClient() : m_client(&Cloud::getClientInstance()) {}

net::HttpResponse HttpCloudClient::get(Identity& identity, const Request& request,
                                       Identity::AccessTokenRetrievalMode mode) {
    return exchange(Method::Get, identity, request, mode);
}

net::HttpResponse HttpCloudClient::post(Identity& identity, const Request& request,
                                        Identity::AccessTokenRetrievalMode mode) {
    return exchange(Method::Post, identity, request, mode);
}

net::HttpResponse HttpCloudClient::post(Identity& identity, const BrellowRequest& request,
                                        Identity::AccessTokenRetrievalMode mode) {
    return exchange(Method::Post, identity, request.getRequest(identity), mode);
}

net::HttpResponse HttpCloudClient::exchange(Method method, Identity& identity, const Request& request,
                                            Identity::AccessTokenRetrievalMode mode) {
    // Checked before the token is requested, so a refused address costs no token retrieval.
    if (!Cloud::isTrustedAddress(request.getUrl()))
        throw CloudServiceException("Refusing to send the access token to an address that is not https");
    net::HttpResponse response = send(method, request, identity.getAccessToken(mode));
    // A single retry with the token value held after login. A second 401 or 403 falls through to
    // the throw below instead of looping.
    if (response.status == 401 || response.status == 403) {
        identity.login();
        response = send(method, request, identity.getAccessTokenValue());
    }
    if (response.status < 200 || response.status > 299)
        throw CloudServiceException(net::loggedBody(response.body), response.status);
    return response;
}

net::HttpResponse HttpCloudClient::send(Method method, const Request& request,
                                        const std::string& accessToken) {
    // The token header goes on a copy; otherwise the retry would carry the old header as well as
    // the new one.
    Request authorised = request;
    authorised << "X-Access-Token: " + accessToken;
    return method == Method::Post ? m_client->post(authorised) : m_client->get(authorised);
}

} // namespace nimbl
