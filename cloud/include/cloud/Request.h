#pragma once

#include <atomic>
#include <cloud/Body.h>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nimbl {

/// One HTTP request of the cloud client, a plain value: the URL, query pairs, header lines, body bytes, the
/// connection time-out and an optional cancel flag. nimbl::HttpClient sends it.
///
/// ```
/// nimbl::Request request(serverUrl + "/identity/2.0/config");
/// request << "X-Access-Token: " + token;
/// request << nimbl::FormDataBody(form); // header lines and bytes of the body
/// ```
///
/// Header lines are kept as a set: each distinct line once, in byte order.
class Request {
public:
    using QueryPairs = std::vector<std::pair<std::string, std::string>>;

    /// A request on `url` with no query pairs, no header lines, an empty body and time-out 0 (none set).
    explicit Request(const std::string& url);
    ~Request();

    Request(const Request& other);
    Request& operator=(const Request& other);

    /// Adds one whole header line ("Name: value").
    Request& operator<<(const std::string& headerLine);

    /// Adds the body's header lines and appends its bytes to the body.
    Request& operator<<(const Body& body);

    void setUrl(const std::string& url);

    /// The URL with the query pairs (nimbl::urlFormatter).
    std::string getUrl() const;

    /// Appends a query pair.
    void addQueryPair(const std::string& key, const std::string& value);

    const std::string& getBody() const;
    const std::set<std::string>& getHeaders() const;

    /// Bounds the making of the connection to `milliseconds`; 0 leaves the default.
    void setConnectionTimeout(int milliseconds);
    int getConnectionTimeout() const;

    /// A flag that, once true, ends the exchange within about a second, whatever the server does; null for
    /// none.
    void setCancelFlag(std::shared_ptr<const std::atomic<bool>> flag);
    const std::atomic<bool>* getCancelFlag() const;

private:
    class RequestImpl;
    std::unique_ptr<RequestImpl> m_impl;
};

/// `url` unchanged when `pairs` is empty, else `url`, "?" and the pairs encoded as a form
/// (nimbl::FormData::to_url_encoded_string).
std::string urlFormatter(const std::string& url, const Request::QueryPairs& pairs);

} // namespace nimbl
