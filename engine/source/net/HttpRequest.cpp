#include "net/HttpExchange.h"

#include <algorithm>
#include <lang/Format.h>
#include <lang/String.h>
#include <net/HttpRequest.h>
#include <net/HttpRequestException.h>
#include <net/HttpStatusCode.h>

namespace net {

namespace {

/// The bound of an exchange whose request sets no time-out of its own.
constexpr float DEFAULT_TIMEOUT_MILLIS = 60000.0f;

/// True when `line` holds a byte that would end or cut a header line on the wire.
bool breaksHeaderLine(const std::string& line) {
    return line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

} // namespace

class HttpRequest::Impl : public lang::Object {
public:
    /// Performs one exchange and applies the client's rules to its outcome.
    HttpResponse executeRequest(detail::Method method, const std::string& url,
                                const std::string* body) const {
        detail::HttpExchange exchange;
        exchange.method = method;
        exchange.url = url;
        exchange.body = body;
        exchange.timeoutMillis = static_cast<long>(timeout > 0.0f ? timeout : DEFAULT_TIMEOUT_MILLIS);
        exchange.headers = headers;
        exchange.receiveFunction = receiveFunction;
        exchange.followRedirects = followRedirects;
        exchange.cancelFlag = cancelFlag;

        HttpResponse response;
        const std::string error = detail::perform(exchange, response);
        if (response.status == 0)
            throw HttpRequestException(lang::Format("{0}", error));
        if (response.status == HTTP_OK && response.body.empty() && response.headers.empty())
            throw HttpRequestException(
                lang::Format("HTTP response with status 200-OK but no headers and no body"));
        return response;
    }

    /// Milliseconds; 0 or less means the default.
    float timeout = 0.0f;
    /// Lower-case names with their values, in the order the names were first set.
    detail::HeaderLines headers;
    ReceiveFunction receiveFunction;
    bool followRedirects = true;
    const std::atomic<bool>* cancelFlag = nullptr;
};

HttpRequest::HttpRequest() : m_impl(new Impl) {}

HttpRequest::~HttpRequest() = default;

void HttpRequest::setHeader(const std::string& line) {
    const std::string::size_type colon = line.find(':');
    if (colon == std::string::npos || colon == 0 || breaksHeaderLine(line))
        throw HttpRequestException(lang::Format("Malformed header {0}", line));
    const std::string name = lang::string::tolower(line.substr(0, colon));
    // A name set again keeps its place: some servers read the headers in the order they were meant.
    const auto same = std::find_if(m_impl->headers.begin(), m_impl->headers.end(),
                                   [&name](const auto& header) { return header.first == name; });
    if (same != m_impl->headers.end()) {
        same->second = line.substr(colon + 1);
    } else {
        m_impl->headers.emplace_back(name, line.substr(colon + 1));
    }
}

void HttpRequest::setConnectionTimeout(int milliseconds) {
    m_impl->timeout = static_cast<float>(milliseconds);
}

void HttpRequest::setFollowRedirects(bool follow) {
    m_impl->followRedirects = follow;
}

void HttpRequest::setCancelFlag(const std::atomic<bool>* flag) {
    m_impl->cancelFlag = flag;
}

void HttpRequest::setReceiveFunction(const ReceiveFunction& f) {
    m_impl->receiveFunction = f;
}

HttpResponse HttpRequest::get(const std::string& url) {
    return m_impl->executeRequest(detail::Method::Get, url, nullptr);
}

HttpResponse HttpRequest::post(const std::string& url, const std::string& body) {
    return m_impl->executeRequest(detail::Method::Post, url, &body);
}

HttpResponse HttpRequest::del(const std::string& url) {
    return m_impl->executeRequest(detail::Method::Delete, url, nullptr);
}

} // namespace net
