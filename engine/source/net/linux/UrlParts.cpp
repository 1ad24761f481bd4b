#include "net/linux/CurlLibrary.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <memory>
#include <net/UrlParts.h>
#include <string_view>

namespace net {

namespace {

using detail::CurlLibrary;
using UrlHandle = std::unique_ptr<CURLU, decltype(CurlLibrary::url_cleanup)>;

/// The longest host name (RFC 1035), without its final dot, and the longest label.
constexpr std::size_t MAX_NAME = 253;
constexpr std::size_t MAX_LABEL = 63;

/// One part of a parsed URL, lower-cased when `lower`; nothing when it has none.
bool part(const CurlLibrary& curl, CURLU* url, CURLUPart which, std::string& value, bool lower = false) {
    char* text = nullptr;
    if (curl.url_get(url, which, &text, 0) != CURLUE_OK || text == nullptr)
        return false;
    value = text;
    curl.free(text);
    if (lower)
        std::transform(value.begin(), value.end(), value.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return true;
}

/// Whether `label` is one label of a host name: letters, digits and hyphens, a hyphen at neither end.
bool isLabel(std::string_view label) {
    if (label.empty() || label.size() > MAX_LABEL || label.front() == '-' || label.back() == '-')
        return false;
    return std::all_of(label.begin(), label.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

/// Whether `host`, lower case, is a host name (RFC 1123) whose last label is not all digits, so that it
/// cannot be mistaken for an IPv4 address that is none ("256.1.1.1").
bool isHostName(std::string_view host) {
    if (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    if (host.empty() || host.size() > MAX_NAME)
        return false;
    std::string_view last;
    for (std::size_t start = 0; start <= host.size();) {
        const std::size_t dot = std::min(host.find('.', start), host.size());
        last = host.substr(start, dot - start);
        if (!isLabel(last))
            return false;
        start = dot + 1;
    }
    return !std::all_of(last.begin(), last.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

/// Whether `host` is one that libcurl reads as an IP address: IPv6 in brackets (libcurl has checked it)
/// or IPv4 in the dotted form libcurl writes every form it reads in.
bool isAddress(const std::string& host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return true;
    in_addr v4{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1;
}

/// The fault of what libcurl answered to the URL as a whole.
UrlParts::Fault faultOf(CURLUcode code) {
    switch (code) {
    case CURLUE_OK: return UrlParts::Fault::NONE;
    case CURLUE_NO_HOST: return UrlParts::Fault::NO_HOST;
    case CURLUE_BAD_HOSTNAME:
    case CURLUE_BAD_IPV6: return UrlParts::Fault::BAD_HOST;
    case CURLUE_BAD_PORT_NUMBER: return UrlParts::Fault::BAD_PORT;
    case CURLUE_USER_NOT_ALLOWED: return UrlParts::Fault::USER_PART;
    default: return UrlParts::Fault::MALFORMED;
    }
}

} // namespace

UrlParts UrlParts::of(const std::string& url) {
    UrlParts parts;
    if (url.find('\0') != std::string::npos) {
        parts.fault = Fault::MALFORMED;
        return parts;
    }
    const CurlLibrary* library = CurlLibrary::get();
    if (library == nullptr) {
        parts.fault = Fault::NO_LIBRARY;
        return parts;
    }
    const CurlLibrary& curl = *library;
    UrlHandle handle(curl.url(), curl.url_cleanup);
    if (!handle) {
        parts.fault = Fault::NO_LIBRARY;
        return parts;
    }
    parts.fault = faultOf(curl.url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_DISALLOW_USER));
    if (parts.fault != Fault::NONE)
        return parts;
    part(curl, handle.get(), CURLUPART_SCHEME, parts.scheme, true);
    part(curl, handle.get(), CURLUPART_HOST, parts.host, true);
    part(curl, handle.get(), CURLUPART_PORT, parts.port);
    part(curl, handle.get(), CURLUPART_PATH, parts.path);
    std::string ignored;
    parts.hasQuery = part(curl, handle.get(), CURLUPART_QUERY, ignored);
    // libcurl drops an empty fragment; once it has read the text, a "#" can only be where one starts.
    parts.hasFragment = url.find('#') != std::string::npos;
    if (parts.host.empty()) {
        parts.fault = Fault::NO_HOST;
    } else if (!isAddress(parts.host) && !isHostName(parts.host)) {
        parts.fault = Fault::BAD_HOST;
    } else if (parts.port == "0") {
        parts.fault = Fault::BAD_PORT;
    }
    return parts;
}

const char* UrlParts::describe(Fault fault) {
    switch (fault) {
    case Fault::NONE: return "";
    case Fault::MALFORMED: return "it is not a well-formed absolute URL";
    case Fault::NO_HOST: return "it names no host";
    case Fault::BAD_HOST: return "its host is neither a host name nor an IP address";
    case Fault::BAD_PORT: return "its port is not a number from 1 to 65535";
    case Fault::USER_PART: return "it holds a user name or a password";
    case Fault::NO_LIBRARY: return "libcurl, which reads it, cannot be loaded";
    }
    return "";
}

} // namespace net
