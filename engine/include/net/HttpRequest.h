#pragma once

#include <atomic>
#include <lang/FastDelegate.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <net/HttpResponse.h>
#include <string>

namespace net {

/// A blocking HTTP client: each of get(), post() and del() performs one whole exchange on the calling
/// thread and returns its net::HttpResponse.
///
/// Redirects are followed unless setFollowRedirects(false); cookies go to and come from one store shared by the whole process; only http
/// and https URLs are fetched (also as redirect targets), and TLS peers are always verified. Any HTTP
/// status is a normal response: only a failed transport, and a 200 answer with neither headers nor body,
/// throw net::HttpRequestException.
///
/// One object serves one exchange on one thread; separate objects may run on several threads at once.
///
/// ```
/// lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
/// request->setHeader("x-client-version: 1.0.0");
/// net::HttpResponse response = request->get(baseAddress + "/getstate/" + deviceId);
/// ```
class HttpRequest : public lang::Object {
public:
    /// The receiver of body bytes: (data, length) returning the number of bytes it took.
    using ReceiveFunction = lang::FastDelegate2<const char*, unsigned long, unsigned long>;

    /// No headers, no receive function, the default time-out of 60000 ms.
    HttpRequest();
    ~HttpRequest() override;

    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    /// Adds the header line `line`: a name, a colon and a value. The name is kept in lower case; the value
    /// is everything after the first colon, a leading blank included. The lines go out in the order their
    /// names were first added; a later line with the same name replaces the earlier value in its place.
    /// @throws net::HttpRequestException "Malformed header {0}" (with the line) for a line without a colon
    ///         or without a name, or holding a carriage return, a line feed or a NUL byte.
    void setHeader(const std::string& line);

    /// Bounds the whole exchange, connection included, to `milliseconds`; 0 or less means the default
    /// of 60000 ms.
    void setConnectionTimeout(int milliseconds);

    /// Whether redirects are followed (the default). Without, a redirect comes back as the response, with
    /// its status and its "Location" header line.
    void setFollowRedirects(bool follow);

    /// Lets another thread stop the exchange: once `*flag` is true, the exchange ends within about a second
    /// (connecting and waiting included) and throws net::HttpRequestException "HTTP request was cancelled".
    /// The flag must outlive the exchange; null (the default) means none.
    void setCancelFlag(const std::atomic<bool>* flag);

    /// Hands the body bytes, chunk by chunk, to `f` instead of collecting them in the response body. A
    /// return other than the chunk's length aborts the request; an exception thrown by `f` aborts it and
    /// reaches the caller of get(), post() or del().
    void setReceiveFunction(const ReceiveFunction& f);

    /// GETs `url`.
    /// @throws net::HttpRequestException on a transport failure or an empty 200 answer.
    HttpResponse get(const std::string& url);

    /// POSTs `body` to `url`.
    /// @throws net::HttpRequestException on a transport failure or an empty 200 answer.
    HttpResponse post(const std::string& url, const std::string& body);

    /// DELETEs `url`.
    /// @throws net::HttpRequestException on a transport failure or an empty 200 answer.
    HttpResponse del(const std::string& url);

private:
    class Impl;
    lang::Ptr<Impl> m_impl;
};

} // namespace net
