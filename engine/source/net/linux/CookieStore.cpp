#include "net/linux/CookieStore.h"

#include <cstdlib>
#include <ctime>
#include <lang/String.h>
#include <memory>
#include <mutex>

namespace net::detail {

namespace {

/// The share handle with one lock per kind of data libcurl shares through it.
struct SharedStore {
    CURLSH* share = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];
};

void lockData(CURL*, curl_lock_data data, curl_lock_access, void* store) {
    static_cast<SharedStore*>(store)->locks[data].lock();
}

void unlockData(CURL*, curl_lock_data data, void* store) {
    static_cast<SharedStore*>(store)->locks[data].unlock();
}

SharedStore* makeSharedStore(const CurlLibrary& curl) {
    auto store = std::make_unique<SharedStore>();
    store->share = curl.share_init();
    if (store->share == nullptr)
        return nullptr;
    const bool configured =
        curl.share_setopt(store->share, CURLSHOPT_LOCKFUNC, lockData) == CURLSHE_OK &&
        curl.share_setopt(store->share, CURLSHOPT_UNLOCKFUNC, unlockData) == CURLSHE_OK &&
        curl.share_setopt(store->share, CURLSHOPT_USERDATA, store.get()) == CURLSHE_OK &&
        curl.share_setopt(store->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) == CURLSHE_OK;
    if (!configured) {
        curl.share_cleanup(store->share);
        return nullptr;
    }
    return store.release();
}

/// The scheme, lower-case host and path of a URL, as the cookie rules compare them.
struct UrlParts {
    std::string scheme;
    std::string host;
    std::string path;
};

bool parseUrl(const CurlLibrary& curl, const std::string& url, UrlParts& parts) {
    std::unique_ptr<CURLU, decltype(curl.url_cleanup)> handle(curl.url(), curl.url_cleanup);
    if (!handle || curl.url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    const auto read = [&curl, &handle](CURLUPart part, std::string& out) {
        char* text = nullptr;
        if (curl.url_get(handle.get(), part, &text, 0) != CURLUE_OK)
            return false;
        out = text;
        curl.free(text);
        return true;
    };
    if (!read(CURLUPART_SCHEME, parts.scheme) || !read(CURLUPART_HOST, parts.host) ||
        !read(CURLUPART_PATH, parts.path))
        return false;
    parts.scheme = lang::string::tolower(parts.scheme);
    parts.host = lang::string::tolower(parts.host);
    return true;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

/// A host-only cookie matches its host alone; a domain cookie also the host's subdomains.
bool domainMatches(const std::string& host, std::string domain, bool subdomains) {
    if (!domain.empty() && domain[0] == '.')
        domain.erase(0, 1);
    domain = lang::string::tolower(domain);
    return host == domain || (subdomains && endsWith(host, "." + domain));
}

/// The cookie path is the request path or a prefix of it that ends at a "/".
bool pathMatches(const std::string& requestPath, const std::string& cookiePath) {
    if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0)
        return false;
    return requestPath.size() == cookiePath.size() || endsWith(cookiePath, "/") ||
           requestPath[cookiePath.size()] == '/';
}

/// Turns one line of libcurl's cookie list (domain, subdomains flag, path, secure flag, expiry or 0, name,
/// value; "#HttpOnly_" before the domain of an HTTP-only cookie) into a response cookie line when it
/// applies to `url`; returns an empty text otherwise.
std::string responseCookieLine(const std::string& storeLine, const UrlParts& url, std::time_t now) {
    static const std::string HTTP_ONLY = "#HttpOnly_";
    std::vector<std::string> fields = lang::string::split(storeLine, "\t");
    if (fields.size() < 7)
        return {};
    for (size_t extra = 7; extra < fields.size(); ++extra)
        fields[6] += "\t" + fields[extra];

    std::string domain = fields[0];
    if (domain.compare(0, HTTP_ONLY.size(), HTTP_ONLY) == 0)
        domain.erase(0, HTTP_ONLY.size());
    const std::string& path = fields[2];
    const bool secure = fields[3] == "TRUE";
    const long long expires = std::strtoll(fields[4].c_str(), nullptr, 10);

    if (!domainMatches(url.host, domain, fields[1] == "TRUE") || !pathMatches(url.path, path) ||
        (secure && url.scheme != "https") || (expires != 0 && expires <= now))
        return {};
    const std::string expiry = expires != 0 ? lang::strprintf("%.0f", static_cast<double>(expires)) : "";
    return domain + "\tTRUE\t" + path + "\t" + (secure ? "TRUE" : "FALSE") + "\t" + expiry + "\t" +
           fields[5] + "\t" + fields[6];
}

} // namespace

CURLSH* sharedCookieStore(const CurlLibrary& curl) {
    static SharedStore* const store = makeSharedStore(curl);
    return store ? store->share : nullptr;
}

std::vector<std::string> cookieLinesFor(const CurlLibrary& curl, CURL* easy, const std::string& url) {
    std::vector<std::string> lines;
    UrlParts parts;
    curl_slist* storeLines = nullptr;
    if (!parseUrl(curl, url, parts) || curl.easy_getinfo(easy, CURLINFO_COOKIELIST, &storeLines) != CURLE_OK)
        return lines;
    const std::time_t now = std::time(nullptr);
    for (const curl_slist* item = storeLines; item != nullptr; item = item->next) {
        std::string line = responseCookieLine(item->data, parts, now);
        if (!line.empty())
            lines.push_back(std::move(line));
    }
    curl.slist_free_all(storeLines);
    return lines;
}

} // namespace net::detail
