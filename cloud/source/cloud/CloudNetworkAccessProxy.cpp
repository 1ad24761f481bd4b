#include "cloud/UrlParts.h"

#include <cloud/CloudNetworkAccessProxy.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <net/HttpRequest.h>

namespace nimbl {

namespace {

/// The most redirects within its origin that a request with an access token follows.
constexpr int MAX_SAME_ORIGIN_REDIRECTS = 5;

enum class Method { Get, Post, Delete };

bool carriesAccessToken(const std::set<std::string>& headers) {
    for (const std::string& line : headers) {
        if (lang::string::tolower(line.substr(0, line.find(':'))) == "x-access-token")
            return true;
    }
    return false;
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/// The value of the response's "Location" header line; empty when there is none.
std::string locationOf(const net::HttpResponse& response) {
    for (const std::string& line : response.headers) {
        const std::string::size_type colon = line.find(':');
        if (colon != std::string::npos && lang::string::tolower(line.substr(0, colon)) == "location")
            return lang::string::trim(line.substr(colon + 1));
    }
    return {};
}

net::HttpResponse performOnce(Method method, const std::string& url, const std::string& body,
                              const std::set<std::string>& headers, int timeout,
                              const std::atomic<bool>* cancel, bool followRedirects) {
    lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
    if (timeout >= 1)
        request->setConnectionTimeout(timeout);
    request->setCancelFlag(cancel);
    request->setFollowRedirects(followRedirects);
    for (const std::string& line : headers)
        request->setHeader(line);
    switch (method) {
    case Method::Get:
        return request->get(url);
    case Method::Post:
        return request->post(url, body);
    case Method::Delete:
        break;
    }
    return request->del(url);
}

/// One exchange. A request with an access token follows redirects only while they stay in its origin.
net::HttpResponse perform(Method method, const std::string& url, const std::string& body,
                          const std::set<std::string>& headers, int timeout, const std::atomic<bool>* cancel) {
    if (!carriesAccessToken(headers))
        return performOnce(method, url, body, headers, timeout, cancel, true);

    std::string target = url;
    for (int redirects = 0;; ++redirects) {
        net::HttpResponse response = performOnce(method, target, body, headers, timeout, cancel, false);
        if (!isRedirect(response.status) || redirects == MAX_SAME_ORIGIN_REDIRECTS)
            return response;
        const std::string next = detail::resolveUrl(target, locationOf(response));
        const std::optional<detail::UrlOrigin> from = detail::originOf(target);
        const std::optional<detail::UrlOrigin> to = detail::originOf(next);
        if (!from || !to || !(*from == *to))
            return response;
        // As browsers and libcurl do: a 303, and a 301 or 302 to a POST, continue as a GET.
        if (response.status == 303 || (method == Method::Post && response.status <= 302))
            method = Method::Get;
        target = next;
    }
}

} // namespace

net::HttpResponse CloudNetworkAccessProxy::get(const std::string& url, const std::set<std::string>& headers,
                                               int timeout, const std::atomic<bool>* cancel) {
    return perform(Method::Get, url, {}, headers, timeout, cancel);
}

net::HttpResponse CloudNetworkAccessProxy::post(const std::string& url, const std::string& body,
                                                const std::set<std::string>& headers, int timeout,
                                                const std::atomic<bool>* cancel) {
    return perform(Method::Post, url, body, headers, timeout, cancel);
}

net::HttpResponse CloudNetworkAccessProxy::del(const std::string& url, const std::set<std::string>& headers,
                                               int timeout, const std::atomic<bool>* cancel) {
    return perform(Method::Delete, url, {}, headers, timeout, cancel);
}

NetworkAccessProxy::~NetworkAccessProxy() = default;

} // namespace nimbl
