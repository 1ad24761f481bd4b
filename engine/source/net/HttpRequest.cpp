/*
 * Sends HTTP requests for a caller who sets options first and then calls get, post or del. The
 * setters write into one Impl object, and executeRequest copies those settings into a fresh
 * exchange for each call, so the object can be used again. Every hop of a request is one
 * detail::perform call, and the loop around it checks a redirect's target before anything is sent
 * there. Transport failures and refused redirects leave as HttpRequestException, while an HTTP
 * error status such as 404 comes back as an ordinary response.
 */
#include "net/HttpExchange.h"
#include "net/RedirectRule.h"

#include <algorithm>
#include <lang/Format.h>
#include <lang/String.h>
#include <net/HttpRequest.h>
#include <net/HttpRequestException.h>
#include <net/HttpStatusCode.h>
#include <optional>
#include <util/Settings.h>

namespace net {

namespace {

constexpr long DEFAULT_CONNECT_TIMEOUT_MILLIS = 10000;
constexpr long DEFAULT_LOW_SPEED_BYTES = 256;
constexpr long DEFAULT_LOW_SPEED_SECONDS = 30;

/// True when `line` holds a byte that would end or cut a header line on the wire.
bool breaksHeaderLine(const std::string& line) {
    // The explicit length 3 keeps the NUL in the set; built from the bare literal, the string
    // would end before it.
    return line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

/// The reply limit of the settings. @throws net::HttpRequestException for a value outside its rule.
std::uint64_t settingsReplyLimit() {
    try {
        return static_cast<std::uint64_t>(
            util::Settings::instance().getWholeNumber(HttpRequest::REPLY_LIMIT_SETTING));
    } catch (const lang::Exception& e) {
        // The limit is read before the first transfer starts, so a bad setting is reported as a
        // request not sent.
        throw HttpRequestException(HttpFailure::Unsent, lang::Format("{0}", e.what()));
    }
}

} // namespace

class HttpRequest::Impl : public lang::Object {
public:
    /// Performs one request, following redirects under its rule, and applies the client's rules to the
    /// final response.
    HttpResponse executeRequest(detail::Method method, const std::string& url,
                                const std::string* body) const {
        detail::HttpExchange exchange;
        // Zero and negative values fall back to the defaults, which keeps the exchange's rule that
        // these three are above 0: an unset timeout of 0 becomes 10000.
        exchange.connectTimeoutMillis = connectTimeout > 0 ? connectTimeout : DEFAULT_CONNECT_TIMEOUT_MILLIS;
        exchange.lowSpeedBytes = lowSpeedBytes > 0 ? lowSpeedBytes : DEFAULT_LOW_SPEED_BYTES;
        exchange.lowSpeedSeconds = lowSpeedSeconds > 0 ? lowSpeedSeconds : DEFAULT_LOW_SPEED_SECONDS;
        // The settings are read only when no limit was set here, so a bad setting cannot fail a
        // request that brings its own.
        exchange.replyLimit = replyLimit > 0 ? replyLimit : settingsReplyLimit();
        exchange.decodeGzip = !redirectRule.media;
        exchange.headers = headers;
        exchange.receiveFunction = receiveFunction;
        exchange.headFunction = headFunction;
        exchange.callerFollowsRedirects = followRedirects;
        exchange.cancelFlag = cancelFlag;
        exchange.method = method;
        exchange.url = url;
        // Only the pointer is kept. The string in post() stays alive long enough because the whole
        // loop runs before that call returns.
        exchange.body = body;

        // Response and target are new on each hop, so nothing of a redirect's response reaches the
        // final one.
        for (int redirects = 0;; ++redirects) {
            HttpResponse response;
            std::string next;
            const std::optional<detail::TransportFailure> failure = detail::perform(exchange, response, next);
            if (failure)
                throw HttpRequestException(failure->kind, lang::Format("{0}", failure->message));
            // perform() leaves `next` empty unless it found a redirect target, so a 302 without a
            // "Location" is returned as the final response.
            if (!followRedirects || next.empty()) {
                // With a receive function the body is empty here even on success, so the missing
                // headers are what marks the answer as empty.
                if (response.status == HTTP_OK && response.body.empty() && response.headers.empty())
                    throw HttpRequestException(
                        HttpFailure::EmptyAnswer,
                        lang::Format("HTTP response with status 200-OK but no headers and no body"));
                return response;
            }
            // The count is compared before the target is judged: MAX_REDIRECTS redirects are
            // followed, and one more throws.
            if (redirects == MAX_REDIRECTS)
                throw HttpRequestException(HttpFailure::RedirectRefused,
                                           lang::Format("More than {0} redirects", MAX_REDIRECTS));
            // The origin compared is that of the hop just answered, not of the first URL.
            const std::string refusal = redirectRule.refusal(exchange.url, next);
            if (!refusal.empty())
                throw HttpRequestException(HttpFailure::RedirectRefused, lang::Format("{0}", refusal));
            // As browsers and libcurl do: a 303, and a 301 or 302 to a POST, continue as a GET.
            if (response.status == HTTP_SEE_OTHER ||
                (exchange.method == detail::Method::Post && response.status <= HTTP_FOUND)) {
                // Only redirect statuses get this far, so at most HTTP_FOUND means 301 or 302. A
                // POST answered with 307 or 308 is sent again with its body, and a DELETE stays a
                // DELETE unless the answer is 303.
                exchange.method = detail::Method::Get;
                exchange.body = nullptr;
            }
            exchange.url = next;
        }
    }

    /// Connection bound in milliseconds; 0 or less means the default.
    long connectTimeout = 0;
    // As with the connection bound, 0 or less in either low-speed field means the default.
    long lowSpeedBytes = 0;
    long lowSpeedSeconds = 0;
    /// 0 means the settings' limit.
    std::uint64_t replyLimit = 0;
    /// Lower-case names with their values, in the order the names were first set.
    detail::HeaderLines headers;
    ReceiveFunction receiveFunction;
    HeadFunction headFunction;
    bool followRedirects = true;
    detail::RedirectRule redirectRule;
    // Not owned: the flag must outlive every request that runs with it.
    const std::atomic<bool>* cancelFlag = nullptr;
};

HttpRequest::HttpRequest() : m_impl(new Impl) {}

// Lets a caller load the transport ahead of the first request.
void HttpRequest::loadTransport() {
    detail::loadTransport();
}

HttpRequest::~HttpRequest() = default;

// Splits at the first colon, so "X-Time: 10:30" is stored as "x-time" with the value " 10:30". A
// line with no name, or with a CR, LF or NUL, throws and leaves the headers as they were.
void HttpRequest::setHeader(const std::string& line) {
    const std::string::size_type colon = line.find(':');
    if (colon == std::string::npos || colon == 0 || breaksHeaderLine(line))
        throw HttpRequestException(HttpFailure::Unsent, lang::Format("Malformed header {0}", line));
    // Lower case makes "Accept" and "accept" the same entry, which keeps each name in the list
    // once.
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
    m_impl->connectTimeout = milliseconds;
}

void HttpRequest::setLowSpeedLimit(int bytesPerSecond, int seconds) {
    m_impl->lowSpeedBytes = bytesPerSecond;
    m_impl->lowSpeedSeconds = seconds;
}

void HttpRequest::setFollowRedirects(bool follow) {
    m_impl->followRedirects = follow;
}

// Changes two things at once: redirects are judged by the media rule, and gzip is no longer
// accepted. No setter here turns it off again.
void HttpRequest::setMediaDownload(bool loopbackHttp) {
    m_impl->redirectRule.media = true;
    m_impl->redirectRule.loopbackHttp = loopbackHttp;
}

void HttpRequest::setReplyLimit(std::uint64_t bytes) {
    m_impl->replyLimit = bytes;
}

void HttpRequest::setCancelFlag(const std::atomic<bool>* flag) {
    m_impl->cancelFlag = flag;
}

void HttpRequest::setReceiveFunction(const ReceiveFunction& f) {
    m_impl->receiveFunction = f;
}

void HttpRequest::setHeadFunction(const HeadFunction& f) {
    m_impl->headFunction = f;
}

HttpResponse HttpRequest::get(const std::string& url) {
    return m_impl->executeRequest(detail::Method::Get, url, nullptr);
}

// The body is lent to the exchange, not copied, and must not change until the call returns.
HttpResponse HttpRequest::post(const std::string& url, const std::string& body) {
    return m_impl->executeRequest(detail::Method::Post, url, &body);
}

HttpResponse HttpRequest::del(const std::string& url) {
    return m_impl->executeRequest(detail::Method::Delete, url, nullptr);
}

} // namespace net
