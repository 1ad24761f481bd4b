#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <io/ReadBounds.h>
#include <net/HttpRequest.h>
#include <net/HttpResponse.h>
#include <string>
#include <vector>

namespace nimbl {

/// A caching decorator over net::HttpRequest: it answers secure GET requests from a disk cache of its own
/// and fills that cache with the responses that allow caching for at least seven days. Nothing in the
/// application uses it; it is ready for a caller that wants it.
///
/// ```
/// nimbl::CachedURLProtocol cached;   // files in the file-cache folder "CachedURLs/"
/// net::HttpResponse logo = cached.get("https://cdn.example/logo.png", {});
/// ```
///
/// Only a GET of an https URL that carries no credential is handled: a request with an "Authorization",
/// "Proxy-Authorization" or "Cookie" header, a header whose name holds "token", or a query parameter whose
/// name holds "token" (in any case) always goes to the network and is never stored. A response is stored when
/// its status is 200, it was not redirected, it sets no cookie, and its "Cache-Control" has a max-age of at
/// least 604800 seconds and neither "no-store" nor "private"; it is served until max-age seconds have passed.
/// Cookies are never stored. Files are named by the SHA-1 of the URL (40 lower-case hexadecimal digits),
/// written whole under a temporary name and renamed, mode 0600; an unreadable file is a miss. A file is read
/// through the opener (io::readInputFile()) within MAX_FILE_BYTES: one that is refused (a FIFO, a link to a
/// device, a file above the bound) is a miss too, with a WARNING "Ignoring the cached file <path>: <why>",
/// and the response fetched then takes its place. Separate objects may be used on several threads at once;
/// writers of one URL replace each other's file whole.
class CachedURLProtocol {
public:
    /// Performs one exchange: method ("GET" or "POST"), URL, body and header lines. The default sends it with
    /// a new net::HttpRequest.
    using Transport =
        std::function<net::HttpResponse(const std::string& method, const std::string& url,
                                        const std::string& body, const std::vector<std::string>& headers)>;

    /// The least max-age that is stored, in seconds: 7 days.
    static constexpr int MIN_MAX_AGE = 604800;

    /// The most bytes read of a cache file: the largest body that net::HttpRequest takes of a reply
    /// (net::HttpRequest::REPLY_LIMIT_SETTING), and the response's URL and header lines
    /// (io::bounds::CACHED_RESPONSE_HEAD).
    static constexpr std::size_t MAX_FILE_BYTES =
        static_cast<std::size_t>(net::HttpRequest::REPLY_LIMIT_SETTING.max) +
        io::bounds::CACHED_RESPONSE_HEAD;

    /// A cache in `folder` (an absolute path ending in "/"; by default the file-cache root joined with
    /// "CachedURLs/") over `transport` (by default net::HttpRequest).
    explicit CachedURLProtocol(std::string folder = std::string(), Transport transport = Transport());

    /// Whether a request would be served from and stored in the cache (see the class).
    static bool canInitWithRequest(const std::string& method, const std::string& url,
                                   const std::vector<std::string>& headers);

    /// The number after "max-age=" in a "Cache-Control" value, up to the next "," or the end; 0 when there
    /// is none or it is not a whole number.
    static std::int64_t maxAge(const std::string& cacheControl);

    /// The cache file of `url`.
    std::string cachePathForRequest(const std::string& url) const;

    /// GETs `url` with the header lines `headers`: from the cache while an entry lives, else from the
    /// network, storing the response when it may be.
    /// @throws net::HttpRequestException as net::HttpRequest does.
    net::HttpResponse get(const std::string& url, const std::vector<std::string>& headers);

    /// POSTs `body`; never cached.
    net::HttpResponse post(const std::string& url, const std::string& body,
                           const std::vector<std::string>& headers);

    /// Replaces the clock (seconds since 1970), for tests; null restores the system's.
    static void setClock(std::int64_t (*clock)());

private:
    bool mayStore(const std::string& url, const net::HttpResponse& response, std::int64_t* maxAge) const;
    void store(const std::string& url, const net::HttpResponse& response, std::int64_t maxAge) const;

    std::string m_folder;
    Transport m_transport;
};

} // namespace nimbl
