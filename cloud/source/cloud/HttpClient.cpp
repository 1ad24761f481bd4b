/*
 * Sends requests through a replaceable-by-type proxy object and turns whatever it throws into a
 * CloudServiceException. get() and post() differ only in the method they give to send().
 */
#include <cloud/Cloud.h>
#include <cloud/CloudNetworkAccessProxy.h>
#include <cloud/CloudServiceException.h>
#include <cloud/HttpClient.h>
#include <exception>
#include <net/HttpRequestException.h>

namespace nimbl {

HttpClient::HttpClient() : m_proxy(std::make_unique<CloudNetworkAccessProxy>()) {}

HttpClient::~HttpClient() = default;

net::HttpResponse HttpClient::get(const Request& request) {
    return send(Method::Get, request);
}

net::HttpResponse HttpClient::post(const Request& request) {
    return send(Method::Post, request);
}

net::HttpResponse HttpClient::send(Method method, const Request& request) {
    int timeout = request.getConnectionTimeout();
    // Only 0 asks for the default; a negative time-out goes on to the proxy as it is.
    if (timeout == 0 && Cloud::requestTimeout() > 0)
        timeout = Cloud::requestTimeout();
    // Read outside the try block, so an exception from getUrl() reaches the caller unchanged,
    // unlike one from getBody() or getHeaders().
    const std::string url = request.getUrl();
    try {
        if (method == Method::Post)
            return m_proxy->post(url, request.getBody(), request.getHeaders(), timeout,
                                 request.getCancelFlag());
        return m_proxy->get(url, request.getHeaders(), timeout, request.getCancelFlag());
    } catch (const net::HttpRequestException& e) {
        throw CloudServiceException(std::string("HTTP Exception: ") + e.what(), e.failure());
    } catch (const std::exception& e) {
        throw CloudServiceException(std::string("Standard exception: ") + e.what());
    } catch (...) {
        throw CloudServiceException("Unknown exception");
    }
}

} // namespace nimbl
