/*
 * Collects the parts of an HTTP call: address, query pairs, header lines, body, timeout and cancel
 * flag. They all sit in RequestImpl, which each Request owns alone, so changing a copy leaves the
 * source as it was. Callers fill it through the setters and operator<<, and the getters hand the
 * parts out. The query string is not stored but built anew on each getUrl().
 */
#include <cloud/FormData.h>
#include <cloud/Request.h>

namespace nimbl {

class Request::RequestImpl {
public:
    std::string url;
    QueryPairs queryPairs;
    // Whole lines in a set: an identical line is kept once, two values for the same header name
    // both stay, and the order is sorted, not that of insertion.
    std::set<std::string> headers;
    std::string body;
    int connectionTimeout = 0;
    std::shared_ptr<const std::atomic<bool>> cancelFlag;
};

Request::Request(const std::string& url) : m_impl(std::make_unique<RequestImpl>()) {
    m_impl->url = url;
}

Request::~Request() = default;

// Strings and pairs are copied, but the cancel flag is shared, so one cancel reaches the copy as
// well.
Request::Request(const Request& other) : m_impl(std::make_unique<RequestImpl>(*other.m_impl)) {}

Request& Request::operator=(const Request& other) {
    if (this != &other)
        *m_impl = *other.m_impl;
    return *this;
}

Request& Request::operator<<(const std::string& headerLine) {
    m_impl->headers.insert(headerLine);
    return *this;
}

Request& Request::operator<<(const Body& body) {
    for (const std::string& line : body.getHeaders())
        m_impl->headers.insert(line);
    // Appends, so a second body is joined to the first rather than replacing it.
    m_impl->body += body.getBody();
    return *this;
}

void Request::setUrl(const std::string& url) {
    m_impl->url = url;
}

std::string Request::getUrl() const {
    return urlFormatter(m_impl->url, m_impl->queryPairs);
}

void Request::addQueryPair(const std::string& key, const std::string& value) {
    m_impl->queryPairs.emplace_back(key, value);
}

const std::string& Request::getBody() const {
    return m_impl->body;
}

const std::set<std::string>& Request::getHeaders() const {
    return m_impl->headers;
}

void Request::setConnectionTimeout(int milliseconds) {
    m_impl->connectionTimeout = milliseconds;
}

int Request::getConnectionTimeout() const {
    return m_impl->connectionTimeout;
}

void Request::setCancelFlag(std::shared_ptr<const std::atomic<bool>> flag) {
    m_impl->cancelFlag = std::move(flag);
}

// Null when no flag is set; otherwise valid only while this request or another owner holds the
// flag.
const std::atomic<bool>* Request::getCancelFlag() const {
    return m_impl->cancelFlag.get();
}

// Adds the "?" itself, so `url` must come without a query. With no pairs it is returned unchanged.
std::string urlFormatter(const std::string& url, const Request::QueryPairs& pairs) {
    if (pairs.empty())
        return url;
    FormData form;
    for (const auto& [key, value] : pairs)
        form.append(key, value);
    return url + "?" + form.to_url_encoded_string();
}

} // namespace nimbl
