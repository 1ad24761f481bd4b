#include "net/HttpExchange.h"
#include "net/linux/CookieStore.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <lang/String.h>
#include <memory>
#include <optional>

namespace net::detail {

namespace {

/// What one transfer's callbacks fill in.
class Transfer {
public:
    Transfer(const CurlLibrary& curl, CURL* easy, const HttpExchange& exchange, HttpResponse& response)
        : m_curl(curl), m_easy(easy), m_exchange(exchange), m_response(response) {}

    /// libcurl's header and body callbacks, calling `take` on the transfer. An exception never crosses
    /// libcurl: it aborts the transfer and waits in `exception`.
    template <size_t (Transfer::*take)(const char*, size_t)>
    static size_t callback(char* data, size_t size, size_t count, void* transferData) noexcept {
        Transfer& transfer = *static_cast<Transfer*>(transferData);
        try {
            return (transfer.*take)(data, size * count);
        } catch (...) {
            transfer.exception = std::current_exception();
            return CURL_WRITEFUNC_ERROR;
        }
    }

    /// Collects the header lines of each response as "Name: value"; a status line starts a new response,
    /// so that only the final one's headers and body remain after interim responses. The blank line that
    /// ends a head shows it to the head function.
    size_t takeHeaderLine(const char* data, size_t length) {
        if (cancelled())
            return 0;
        const std::string line(data, length);
        if (line.compare(0, 5, "HTTP/") == 0) {
            startResponse(line);
            return length;
        }
        if (line == "\r\n" || line == "\n")
            return endOfHead() ? length : 0;
        const std::string::size_type colon = line.find(':');
        if (colon != std::string::npos && colon > 0) {
            const std::string name = lang::string::tolower(line.substr(0, colon));
            m_hasLocation = m_hasLocation || name == "location";
            m_encoded = m_encoded || name == "content-encoding";
            m_response.headers.push_back(line.substr(0, colon) + ": " +
                                         lang::string::trim(line.substr(colon + 1)));
        }
        return length;
    }

    /// Counts body bytes against the limit, then appends them to the response or hands them to the receive
    /// function; the body of a redirect the caller follows goes nowhere. A short count from the receive
    /// function aborts the transfer.
    size_t takeBody(const char* data, size_t length) {
        if (cancelled())
            return CURL_WRITEFUNC_ERROR;
        if (length > m_exchange.replyLimit - m_bodyBytes) {
            overLimit = true;
            return CURL_WRITEFUNC_ERROR;
        }
        m_bodyBytes += length;
        if (followedRedirect())
            return length;
        const HttpRequest::ReceiveFunction& receive = m_exchange.receiveFunction;
        if (!receive) {
            if (m_response.body.empty())
                reserveAnnouncedLength();
            m_response.body.append(data, length);
            return length;
        }
        if (length == 0 || receive(data, length) == length)
            return length;
        abortedByCallback = true;
        return CURL_WRITEFUNC_ERROR;
    }

    /// libcurl's progress callback, called whenever libcurl works on the transfer: a set cancel flag ends
    /// the transfer.
    static int progress(void* transferData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
        return static_cast<Transfer*>(transferData)->cancelled() ? 1 : 0;
    }

    bool abortedByCallback = false;
    bool overLimit = false;
    std::exception_ptr exception;

    /// Whether the cancel flag has been seen set.
    bool cancelled() {
        const std::atomic<bool>* flag = m_exchange.cancelFlag;
        m_cancelled = m_cancelled || (flag != nullptr && flag->load());
        return m_cancelled;
    }

    /// Whether a callback has seen the cancel flag set.
    bool sawCancel() const { return m_cancelled; }

private:
    void startResponse(const std::string& statusLine) {
        m_response.headers.clear();
        m_response.body.clear();
        m_bodyBytes = 0;
        m_hasLocation = false;
        m_encoded = false;
        const std::string::size_type blank = statusLine.find(' ');
        m_status = blank != std::string::npos ? std::atoi(statusLine.c_str() + blank + 1) : 0;
    }

    /// Refuses a body announced beyond the limit and shows a final head to the head function.
    bool endOfHead() {
        curl_off_t announced = -1;
        if (!m_encoded &&
            m_curl.easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0 && static_cast<std::uint64_t>(announced) > m_exchange.replyLimit) {
            overLimit = true;
            return false;
        }
        if (m_status < 200 || followedRedirect() || !m_exchange.headFunction)
            return true;
        HttpResponse head;
        head.status = m_status;
        char* url = nullptr;
        m_curl.easy_getinfo(m_easy, CURLINFO_EFFECTIVE_URL, &url);
        head.url = url != nullptr ? url : m_exchange.url;
        head.headers = m_response.headers;
        if (m_exchange.headFunction(head))
            return true;
        abortedByCallback = true;
        return false;
    }

    /// Whether the current response is a redirect that the caller goes on to follow.
    bool followedRedirect() const {
        return m_exchange.callerFollowsRedirects && isRedirectStatus(m_status) && m_hasLocation;
    }

    /// Grows the body once to the length the response announces, rather than step by step.
    void reserveAnnouncedLength() {
        curl_off_t announced = -1;
        if (m_curl.easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0)
            m_response.body.reserve(static_cast<size_t>(
                std::min<std::uint64_t>(static_cast<std::uint64_t>(announced), m_exchange.replyLimit)));
    }

    const CurlLibrary& m_curl;
    CURL* m_easy;
    const HttpExchange& m_exchange;
    HttpResponse& m_response;
    int m_status = 0;
    bool m_hasLocation = false;
    bool m_encoded = false;
    bool m_cancelled = false;
    std::uint64_t m_bodyBytes = 0;
};

/// How long, at most, a transfer with a cancel flag waits on the network before it looks at the flag, in
/// milliseconds: the owner's shutdown waits for its transfers to see their flags, and libcurl alone wakes
/// only about once a second while nothing arrives. One without a flag waits as long as libcurl lets it.
constexpr int CANCEL_CHECK_MS = 20;
constexpr int UNCANCELLABLE_WAIT_MS = 1000;

using EasyHandle = std::unique_ptr<CURL, decltype(CurlLibrary::easy_cleanup)>;
using MultiHandle = std::unique_ptr<CURLM, decltype(CurlLibrary::multi_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(CurlLibrary::slist_free_all)>;

/// The request header lines. The value goes out as given, so that the server reads the same value after
/// skipping the blanks behind the colon; a blank value needs libcurl's "name;" form, since "name:" alone
/// would remove the header. libcurl's "Expect: 100-continue" on larger bodies is left out, and a request
/// that takes no encoding says so.
bool appendRequestHeaders(const CurlLibrary& curl, const HttpExchange& exchange, HeaderList& list) {
    const auto append = [&curl, &list](const std::string& line) {
        curl_slist* head = curl.slist_append(list.get(), line.c_str());
        if (head == nullptr)
            return false;
        if (!list)
            list.reset(head);
        return true;
    };
    const auto has = [&exchange](const char* name) {
        return std::any_of(exchange.headers.begin(), exchange.headers.end(),
                           [name](const auto& header) { return header.first == name; });
    };
    for (const auto& [name, value] : exchange.headers) {
        if (!append(lang::string::trim(value).empty() ? name + ";" : name + ":" + value))
            return false;
    }
    if (!exchange.decodeGzip && !has("accept-encoding") && !append("Accept-Encoding: identity"))
        return false;
    return has("expect") || append("Expect:");
}

/// Sets `option`, which the libcurl loaded may not know: false only when it knows the option and refuses the
/// value.
template <class Value>
bool setOptional(const CurlLibrary& curl, CURL* easy, CURLoption option, Value value) {
    const CURLcode result = curl.easy_setopt(easy, option, value);
    return result == CURLE_OK || result == CURLE_UNKNOWN_OPTION;
}

/// Sets every option of the exchange; false when libcurl refuses one.
bool configure(const CurlLibrary& curl, CURL* easy, const HttpExchange& exchange, const curl_slist* headers,
               Transfer& transfer, char* errorBuffer) {
    const auto set = [&curl](CURL* handle, CURLoption option, auto value) {
        return curl.easy_setopt(handle, option, value) == CURLE_OK;
    };
    bool configured = set(easy, CURLOPT_URL, exchange.url.c_str()) && set(easy, CURLOPT_NOSIGNAL, 1L) &&
                      set(easy, CURLOPT_PROTOCOLS_STR, "http,https") &&
                      set(easy, CURLOPT_SSL_VERIFYPEER, 1L) && set(easy, CURLOPT_SSL_VERIFYHOST, 2L) &&
                      // Redirects are the caller's: it checks each target before anything goes there.
                      set(easy, CURLOPT_FOLLOWLOCATION, 0L) &&
                      set(easy, CURLOPT_CONNECTTIMEOUT_MS, exchange.connectTimeoutMillis) &&
                      set(easy, CURLOPT_LOW_SPEED_LIMIT, exchange.lowSpeedBytes) &&
                      set(easy, CURLOPT_LOW_SPEED_TIME, exchange.lowSpeedSeconds) &&
                      set(easy, CURLOPT_SHARE, sharedCookieStore(curl)) &&
                      set(easy, CURLOPT_COOKIEFILE, "") && set(easy, CURLOPT_HTTPHEADER, headers) &&
                      set(easy, CURLOPT_HEADERFUNCTION, &Transfer::callback<&Transfer::takeHeaderLine>) &&
                      set(easy, CURLOPT_HEADERDATA, &transfer) &&
                      set(easy, CURLOPT_WRITEFUNCTION, &Transfer::callback<&Transfer::takeBody>) &&
                      set(easy, CURLOPT_WRITEDATA, &transfer) && set(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    // A transfer ended while its host name is still being looked up leaves the lookup behind instead of
    // waiting for the system's resolver to give up, which takes as long as the name servers let it. A
    // library older than 7.87 does not know the option: its transfers still run, their end waiting for the
    // lookup as before.
    configured = configured && setOptional(curl, easy, CURLOPT_QUICK_EXIT, 1L);
    // Only what the client reads: gzip for its documents; a medium comes as stored.
    if (exchange.decodeGzip)
        configured = configured && set(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
    if (exchange.cancelFlag != nullptr)
        configured = configured && set(easy, CURLOPT_NOPROGRESS, 0L) &&
                     set(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::progress) &&
                     set(easy, CURLOPT_XFERINFODATA, &transfer);
    switch (exchange.method) {
    case Method::Get:
        break;
    case Method::Post:
        configured = configured && set(easy, CURLOPT_POST, 1L) &&
                     set(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.body->size())) &&
                     set(easy, CURLOPT_POSTFIELDS, exchange.body->data());
        break;
    case Method::Delete:
        configured = configured && set(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    }
    return configured;
}

/// The kind of a failed transfer's result other than a time-out or a cancel.
HttpFailure failureOf(CURLcode result) {
    switch (result) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_FAILED_INIT:
    case CURLE_BAD_FUNCTION_ARGUMENT:
        return HttpFailure::Unsent;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpFailure::UnknownHost;
    case CURLE_COULDNT_CONNECT:
        return HttpFailure::ConnectionRefused;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
        return HttpFailure::SecureConnection;
    default:
        return HttpFailure::NoReply;
    }
}

/// Runs the transfer of `easy` to its end, as curl_easy_perform does, and ends it as soon as the cancel flag
/// is seen set, even while nothing arrives.
CURLcode performTransfer(const CurlLibrary& curl, CURL* easy, Transfer& transfer, bool cancellable) {
    MultiHandle multi(curl.multi_init(), curl.multi_cleanup);
    if (!multi || curl.multi_add_handle(multi.get(), easy) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl.multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        if (running == 0) {
            int left = 0;
            const CURLMsg* message = curl.multi_info_read(multi.get(), &left);
            result =
                message != nullptr && message->msg == CURLMSG_DONE ? message->data.result : CURLE_FAILED_INIT;
            break;
        }
        if (transfer.cancelled()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Wakes for the transfer's sockets and libcurl's own timers too, whichever comes first.
        if (curl.multi_poll(multi.get(), nullptr, 0, cancellable ? CANCEL_CHECK_MS : UNCANCELLABLE_WAIT_MS,
                            nullptr) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
    }
    curl.multi_remove_handle(multi.get(), easy);
    return result;
}

} // namespace

void loadTransport() {
    CurlLibrary::get();
}

std::optional<TransportFailure> perform(const HttpExchange& exchange, HttpResponse& response,
                                        std::string& redirectUrl) {
    redirectUrl.clear();
    const CurlLibrary* library = CurlLibrary::get();
    if (library == nullptr)
        return TransportFailure{HttpFailure::Unsent, CurlLibrary::loadFailure()};
    const CurlLibrary& curl = *library;
    // libcurl reads the URL up to its first NUL byte, which would fetch another address.
    if (exchange.url.find('\0') != std::string::npos)
        return TransportFailure{HttpFailure::Unsent, curl.easy_strerror(CURLE_URL_MALFORMAT)};
    EasyHandle easy(sharedCookieStore(curl) != nullptr ? curl.easy_init() : nullptr, curl.easy_cleanup);
    HeaderList headers(nullptr, curl.slist_free_all);
    Transfer transfer(curl, easy.get(), exchange, response);
    char errorBuffer[CURL_ERROR_SIZE] = "";
    if (!easy || !appendRequestHeaders(curl, exchange, headers) ||
        !configure(curl, easy.get(), exchange, headers.get(), transfer, errorBuffer))
        return TransportFailure{HttpFailure::Unsent, "Unable to create a URL Connection"};

    const CURLcode result = transfer.cancelled()
                                ? CURLE_ABORTED_BY_CALLBACK
                                : performTransfer(curl, easy.get(), transfer, exchange.cancelFlag != nullptr);
    if (result == CURLE_ABORTED_BY_CALLBACK || transfer.sawCancel())
        return TransportFailure{HttpFailure::Cancelled, "HTTP request was cancelled"};
    if (transfer.exception)
        std::rethrow_exception(transfer.exception);
    if (transfer.overLimit)
        return TransportFailure{HttpFailure::ReplyTooLarge,
                                "Reply larger than " + std::to_string(exchange.replyLimit) + " bytes"};
    if (transfer.abortedByCallback)
        return TransportFailure{HttpFailure::Aborted, "Operation was aborted by a call-back function"};
    if (result == CURLE_OPERATION_TIMEDOUT)
        return TransportFailure{HttpFailure::TimedOut, "HTTP request did timeout"};
    if (result != CURLE_OK)
        return TransportFailure{failureOf(result),
                                errorBuffer[0] != '\0' ? errorBuffer : curl.easy_strerror(result)};

    long status = 0;
    char* url = nullptr;
    curl.easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    curl.easy_getinfo(easy.get(), CURLINFO_EFFECTIVE_URL, &url);
    if (status == 0)
        return TransportFailure{HttpFailure::NoReply, "The HTTP connection failed"};
    response.status = static_cast<int>(status);
    response.url = url != nullptr ? url : exchange.url;
    response.cookies = cookieLinesFor(curl, easy.get(), response.url);
    char* location = nullptr;
    if (exchange.callerFollowsRedirects && isRedirectStatus(response.status) &&
        curl.easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr)
        redirectUrl = location;
    return std::nullopt;
}

} // namespace net::detail
