#include "net/HttpExchange.h"
#include "net/linux/CookieStore.h"

#include <algorithm>
#include <curl/curl.h>
#include <exception>
#include <lang/String.h>
#include <memory>

namespace net::detail {

namespace {

/// The most body memory set aside ahead from a response's announced length; a longer body still grows
/// as it arrives.
constexpr curl_off_t MAX_BODY_RESERVE = 64 << 20;

/// What one transfer's callbacks fill in.
class Transfer {
public:
    Transfer(CURL* easy, const HttpExchange& exchange, HttpResponse& response)
        : m_easy(easy), m_exchange(exchange), m_response(response) {}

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
    /// so that only the final one's headers and body remain after redirects and interim responses.
    size_t takeHeaderLine(const char* data, size_t length) {
        const std::string line(data, length);
        if (line.compare(0, 5, "HTTP/") == 0) {
            m_response.headers.clear();
            m_response.body.clear();
            return length;
        }
        const std::string::size_type colon = line.find(':');
        if (colon != std::string::npos && colon > 0)
            m_response.headers.push_back(line.substr(0, colon) + ": " +
                                         lang::string::trim(line.substr(colon + 1)));
        return length;
    }

    /// Appends body bytes to the response, or hands them to the receive function; a short count from the
    /// receive function aborts the transfer.
    size_t takeBody(const char* data, size_t length) {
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

    /// libcurl's progress callback, called at least once a second while the transfer lasts: a set cancel
    /// flag ends the transfer.
    static int progress(void* transferData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
        const std::atomic<bool>* flag = static_cast<Transfer*>(transferData)->m_exchange.cancelFlag;
        return flag != nullptr && flag->load() ? 1 : 0;
    }

    bool abortedByCallback = false;
    std::exception_ptr exception;

private:
    /// Grows the body once to the length the response announces, rather than step by step.
    void reserveAnnouncedLength() {
        curl_off_t announced = -1;
        if (curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0)
            m_response.body.reserve(static_cast<size_t>(std::min(announced, MAX_BODY_RESERVE)));
    }

    CURL* m_easy;
    const HttpExchange& m_exchange;
    HttpResponse& m_response;
};

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

/// The request header lines. The value goes out as given, so that the server reads the same value after
/// skipping the blanks behind the colon; a blank value needs libcurl's "name;" form, since "name:" alone
/// would remove the header. libcurl's "Expect: 100-continue" on larger bodies is left out.
bool appendRequestHeaders(const HeaderLines& headers, HeaderList& list) {
    const auto append = [&list](const std::string& line) {
        curl_slist* head = curl_slist_append(list.get(), line.c_str());
        if (head == nullptr)
            return false;
        if (!list)
            list.reset(head);
        return true;
    };
    for (const auto& [name, value] : headers) {
        if (!append(lang::string::trim(value).empty() ? name + ";" : name + ":" + value))
            return false;
    }
    const bool expect = std::any_of(headers.begin(), headers.end(),
                                    [](const auto& header) { return header.first == "expect"; });
    return expect || append("Expect:");
}

template <class Value>
bool set(CURL* easy, CURLoption option, Value value) {
    return curl_easy_setopt(easy, option, value) == CURLE_OK;
}

/// Sets every option of the exchange; false when libcurl refuses one.
bool configure(CURL* easy, const HttpExchange& exchange, const curl_slist* headers, Transfer& transfer,
               char* errorBuffer) {
    bool configured = set(easy, CURLOPT_URL, exchange.url.c_str()) && set(easy, CURLOPT_NOSIGNAL, 1L) &&
                      set(easy, CURLOPT_PROTOCOLS_STR, "http,https") &&
                      set(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") &&
                      set(easy, CURLOPT_SSL_VERIFYPEER, 1L) && set(easy, CURLOPT_SSL_VERIFYHOST, 2L) &&
                      set(easy, CURLOPT_FOLLOWLOCATION, exchange.followRedirects ? 1L : 0L) &&
                      set(easy, CURLOPT_MAXREDIRS, 20L) &&
                      set(easy, CURLOPT_TIMEOUT_MS, exchange.timeoutMillis) &&
                      set(easy, CURLOPT_SHARE, sharedCookieStore()) && set(easy, CURLOPT_COOKIEFILE, "") &&
                      set(easy, CURLOPT_ACCEPT_ENCODING, "") && set(easy, CURLOPT_HTTPHEADER, headers) &&
                      set(easy, CURLOPT_HEADERFUNCTION, &Transfer::callback<&Transfer::takeHeaderLine>) &&
                      set(easy, CURLOPT_HEADERDATA, &transfer) &&
                      set(easy, CURLOPT_WRITEFUNCTION, &Transfer::callback<&Transfer::takeBody>) &&
                      set(easy, CURLOPT_WRITEDATA, &transfer) && set(easy, CURLOPT_ERRORBUFFER, errorBuffer);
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

} // namespace

std::string perform(const HttpExchange& exchange, HttpResponse& response) {
    // libcurl reads the URL up to its first NUL byte, which would fetch another address.
    if (exchange.url.find('\0') != std::string::npos)
        return curl_easy_strerror(CURLE_URL_MALFORMAT);
    EasyHandle easy(sharedCookieStore() != nullptr ? curl_easy_init() : nullptr, curl_easy_cleanup);
    HeaderList headers(nullptr, curl_slist_free_all);
    Transfer transfer(easy.get(), exchange, response);
    char errorBuffer[CURL_ERROR_SIZE] = "";
    if (!easy || !appendRequestHeaders(exchange.headers, headers) ||
        !configure(easy.get(), exchange, headers.get(), transfer, errorBuffer))
        return "Unable to create a URL Connection";

    const CURLcode result =
        exchange.cancelFlag != nullptr && exchange.cancelFlag->load() ? CURLE_ABORTED_BY_CALLBACK
                                                                      : curl_easy_perform(easy.get());
    if (result == CURLE_ABORTED_BY_CALLBACK)
        return "HTTP request was cancelled";
    if (transfer.exception)
        std::rethrow_exception(transfer.exception);
    if (transfer.abortedByCallback)
        return "Operation was aborted by a call-back function";
    if (result == CURLE_OPERATION_TIMEDOUT)
        return "HTTP request did timeout";
    if (result != CURLE_OK)
        return errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(result);

    long status = 0;
    char* url = nullptr;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(easy.get(), CURLINFO_EFFECTIVE_URL, &url);
    if (status == 0)
        return "The HTTP connection failed";
    response.status = static_cast<int>(status);
    response.url = url != nullptr ? url : exchange.url;
    response.cookies = cookieLinesFor(easy.get(), response.url);
    return {};
}

} // namespace net::detail
