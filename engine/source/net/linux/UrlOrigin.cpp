/*
 * Reduces a URL to its scheme, host and port through libcurl's URL parser. of() gives nothing when
 * libcurl is absent, the URL does not parse, or scheme or host is missing. isLoopback() judges the
 * host text alone and makes no name lookup.
 */
#include "net/linux/CurlLibrary.h"

#include <arpa/inet.h>
#include <cctype>
#include <memory>
#include <net/UrlOrigin.h>

namespace net {

namespace {

using detail::CurlLibrary;
using UrlHandle = std::unique_ptr<CURLU, decltype(CurlLibrary::url_cleanup)>;

/// One part of a parsed URL, lower-cased; empty when it has none.
std::string part(const CurlLibrary& curl, CURLU* url, CURLUPart which, unsigned int flags) {
    char* text = nullptr;
    if (curl.url_get(url, which, &text, flags) != CURLUE_OK || text == nullptr)
        return {};
    // The text is libcurl's allocation: copy it first, then release it with libcurl's own free.
    std::string value(text);
    curl.free(text);
    for (char& c : value)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return value;
}

} // namespace

std::optional<UrlOrigin> UrlOrigin::of(const std::string& url) {
    // c_str() ends at the first NUL, so libcurl would judge a shorter URL than the one passed.
    if (url.find('\0') != std::string::npos)
        return std::nullopt;
    const CurlLibrary* library = CurlLibrary::get();
    if (library == nullptr)
        return std::nullopt;
    const CurlLibrary& curl = *library;
    UrlHandle handle(curl.url(), curl.url_cleanup);
    if (!handle || curl.url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    UrlOrigin origin{part(curl, handle.get(), CURLUPART_SCHEME, 0),
                     part(curl, handle.get(), CURLUPART_HOST, 0),
                     part(curl, handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)};
    if (origin.scheme.empty() || origin.host.empty())
        return std::nullopt;
    return origin;
}

bool UrlOrigin::isLoopback() const {
    if (host == "localhost")
        return true;
    std::string bare = host;
    if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']')
        bare = bare.substr(1, bare.size() - 2);
    in_addr v4{};
    if (inet_pton(AF_INET, bare.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, bare.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string UrlOrigin::toString() const {
    return scheme + "://" + host + ":" + port;
}

} // namespace net
