/*
 * Carries out the cloud's GET, POST and DELETE calls over net::HttpRequest. Each call builds a
 * request of its own through makeRequest(), so time-out, cancel flag and headers do not pass from
 * one call to the next.
 */
#include <cloud/CloudNetworkAccessProxy.h>
#include <lang/Ptr.h>
#include <net/HttpRequest.h>

namespace nimbl {

namespace {

/// A request with the call's time-out, cancel flag and header lines, under the HTTP client's rules for
/// requests that carry secrets.
lang::Ptr<net::HttpRequest> makeRequest(const std::set<std::string>& headers, int timeout,
                                        const std::atomic<bool>* cancel) {
    lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
    // A time-out of 0 or less is not set, which leaves the request with its own default.
    if (timeout >= 1)
        request->setConnectionTimeout(timeout);
    // The flag is passed by pointer, so that another thread can raise it during the transfer; it
    // has to stay alive until the call returns.
    request->setCancelFlag(cancel);
    for (const std::string& line : headers)
        request->setHeader(line);
    return request;
}

} // namespace

net::HttpResponse CloudNetworkAccessProxy::get(const std::string& url, const std::set<std::string>& headers,
                                               int timeout, const std::atomic<bool>* cancel) {
    return makeRequest(headers, timeout, cancel)->get(url);
}

net::HttpResponse CloudNetworkAccessProxy::post(const std::string& url, const std::string& body,
                                                const std::set<std::string>& headers, int timeout,
                                                const std::atomic<bool>* cancel) {
    return makeRequest(headers, timeout, cancel)->post(url, body);
}

net::HttpResponse CloudNetworkAccessProxy::del(const std::string& url, const std::set<std::string>& headers,
                                               int timeout, const std::atomic<bool>* cancel) {
    return makeRequest(headers, timeout, cancel)->del(url);
}

NetworkAccessProxy::~NetworkAccessProxy() = default;

} // namespace nimbl
