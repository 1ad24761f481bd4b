#pragma once

#include <atomic>
#include <cstdint>
#include <lang/FastDelegate.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <net/HttpResponse.h>
#include <string>
#include <util/SettingRule.h>

namespace net {

/// A blocking HTTP client: each of get(), post() and del() performs one whole exchange on the calling
/// thread and returns its net::HttpResponse.
///
/// What a request may do is bounded, so that a hostile or broken server can neither learn its secrets nor
/// hold the client:
///
/// | bound            | default                                             | change with            |
/// |------------------|-----------------------------------------------------|------------------------|
/// | redirects        | at most 5, each within the request's origin         | setMediaDownload(),    |
/// |                  |                                                     | setFollowRedirects()   |
/// | reply body       | "jsonReplyLimitBytes" of the settings, else 65536   | setReplyLimit()        |
/// |                  | bytes, counted after decoding                       |                        |
/// | content encoding | "gzip" accepted                                     | setMediaDownload()     |
/// | connection       | 10000 ms                                            | setConnectionTimeout() |
/// | speed            | fails below 256 bytes/s over 30 s                   | setLowSpeedLimit()     |
///
/// The default redirect rule suits every request that carries a token, a signature, a device id or a signed
/// form: a redirect to another scheme, host or port (https to http included) fails the request before
/// anything is sent there. There is no bound on the whole exchange, so a slow but steady transfer completes.
///
/// Cookies go to and come from one store shared by the whole process; only http and https URLs are fetched,
/// and TLS peers are always verified. Any HTTP status is a normal response: only a failed transport, a
/// refused redirect, a reply over its limit, a cancel and a 200 answer with neither headers nor body throw
/// net::HttpRequestException.
///
/// One object serves one exchange on one thread; separate objects may run on several threads at once.
///
/// ```
/// lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
/// request->setHeader("x-client-version: 1.0.0");
/// request->setCancelFlag(&m_stopping);
/// net::HttpResponse response = request->get(baseAddress + "/getstate/" + deviceId);
/// ```
class HttpRequest : public lang::Object {
public:
    /// The receiver of body bytes: (data, length) returning the number of bytes it took.
    using ReceiveFunction = lang::FastDelegate2<const char*, unsigned long, unsigned long>;

    /// The receiver of the head of the final response (status, URL and header lines; no body yet), called
    /// once before the first body byte: false aborts the exchange.
    using HeadFunction = lang::FastDelegate<bool(const HttpResponse& head)>;

    /// The most redirects one exchange follows.
    static constexpr int MAX_REDIRECTS = 5;

    /// The setting that bounds the replies of requests that set no limit of their own: from one byte to
    /// 64 MiB, which the reply is held in memory and decoded as a whole; 65536 without the setting.
    static constexpr util::SettingRule REPLY_LIMIT_SETTING =
        util::SettingRule::wholeNumber("jsonReplyLimitBytes", 1, std::int64_t(64) << 20, 65536);

    /// No headers, no receive function, the defaults of the table above.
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

    /// Bounds the making of each connection (TLS included) to `milliseconds`; 0 or less means the default
    /// of 10000 ms. The transfer that follows is bounded by the low-speed limit only.
    void setConnectionTimeout(int milliseconds);

    /// Fails the exchange, "HTTP request did timeout", once it has moved fewer than `bytesPerSecond` bytes a
    /// second over `seconds` seconds, waiting for the answer included. Values below 1 keep the default of
    /// 256 bytes/s over 30 s.
    void setLowSpeedLimit(int bytesPerSecond, int seconds);

    /// Whether redirects are followed under the request's rule (the default). Without, a redirect comes back
    /// as the response, with its status and its "Location" header line.
    void setFollowRedirects(bool follow);

    /// Makes this the download of a medium (an image or a video, sent with no secret): it follows at most
    /// MAX_REDIRECTS redirects to any https address, or, when `loopbackHttp` (development only), to an http
    /// address on this machine; a redirect to any other address fails the request. The body comes as the
    /// server stores it ("Accept-Encoding: identity"), never decoded.
    void setMediaDownload(bool loopbackHttp);

    /// Fails the exchange with "Reply larger than N bytes" (N = `bytes`) once a reply body, counted after
    /// decoding as it arrives, would exceed `bytes`; also at once when the reply announces a longer body.
    /// 0 restores the default.
    void setReplyLimit(std::uint64_t bytes);

    /// Lets another thread stop the exchange: once `*flag` is true, the exchange ends within about a second
    /// (looking up the host name, connecting, waiting and receiving included) and throws
    /// net::HttpRequestException "HTTP request was cancelled". A name lookup under way is left to end on
    /// its own rather than waited for: the system's resolver may take many seconds to give up. The flag must
    /// outlive the exchange; null (the default) means none.
    void setCancelFlag(const std::atomic<bool>* flag);

    /// Hands the body bytes, chunk by chunk, to `f` instead of collecting them in the response body. A
    /// return other than the chunk's length aborts the request; an exception thrown by `f` aborts it and
    /// reaches the caller of get(), post() or del(). The bodies of redirects that are followed never reach
    /// `f`.
    void setReceiveFunction(const ReceiveFunction& f);

    /// Lets `f` see the head of the final response before its body, for instance to choose where the body
    /// goes; a false return aborts the request ("Operation was aborted by a call-back function"), an
    /// exception reaches the caller.
    void setHeadFunction(const HeadFunction& f);

    /// GETs `url`. @throws net::HttpRequestException for the failures above.
    HttpResponse get(const std::string& url);

    /// POSTs `body` to `url`. @throws net::HttpRequestException for the failures above.
    HttpResponse post(const std::string& url, const std::string& body);

    /// DELETEs `url`. @throws net::HttpRequestException for the failures above.
    HttpResponse del(const std::string& url);

    /// Loads the platform's HTTP transport, which the first exchange otherwise loads: a program may call it
    /// on a thread of its own early on, so that its first requests do not wait for the load. Any thread,
    /// any number of times; a transport that cannot be loaded is logged once, as the first exchange would.
    static void loadTransport();

private:
    class Impl;
    lang::Ptr<Impl> m_impl;
};

} // namespace net
