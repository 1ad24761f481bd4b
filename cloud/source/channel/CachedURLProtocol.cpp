/*
 * Answers HTTPS GET requests from files on disk while they are fresh, and sends the others through
 * a transport. get() first decides whether the request may use the cache at all, then looks for an
 * entry under the hash of the URL, and only then asks the transport and keeps the answer if its
 * headers allow it. Requests that carry a credential skip the cache in both directions. A cache
 * file that is missing, damaged, expired or impossible to write never fails the request; it only
 * costs a transfer. Expiry is counted in seconds on a clock that can be replaced.
 */
#include <atomic>
#include <cctype>
#include <channel/CachedURLData.h>
#include <channel/CachedURLProtocol.h>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <io/DirectoryRoots.h>
#include <io/InputFile.h>
#include <lang/Log.h>
#include <lang/String.h>
#include <lang/log/OutsideText.h>
#include <net/HttpRequest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <util/SHA1.h>

namespace nimbl {

namespace {

const char* const CACHED_URL_TAG = "CachedURLProtocol";

std::atomic<std::int64_t (*)()> s_cachedUrlClock{nullptr};

std::int64_t cachedUrlNow() {
    // Loaded once, so that a setClock(nullptr) on another thread between the test and the call
    // cannot leave a null pointer to call.
    const auto clock = s_cachedUrlClock.load();
    return clock ? clock() : static_cast<std::int64_t>(std::time(nullptr));
}

std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

/// The header name of a line, in lower case and trimmed.
std::string headerName(const std::string& line) {
    return lowerCase(lang::string::trim(line.substr(0, line.find(':'))));
}

/// The value of the first header `name` (lower case) among `headers`, trimmed; empty when absent.
std::string headerValue(const std::vector<std::string>& headers, const std::string& name) {
    for (const std::string& line : headers) {
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && headerName(line) == name)
            return lang::string::trim(line.substr(colon + 1));
    }
    return std::string();
}

// True when a header or a query parameter looks like a credential, judged by its name and not its
// value. Any name that contains "token" counts, in any case: both "X-Csrf-Token: 1" and
// "?a=1&accessToken=x" match.
bool carriesCredential(const std::string& url, const std::vector<std::string>& headers) {
    for (const std::string& line : headers) {
        const std::string name = headerName(line);
        if (name == "authorization" || name == "proxy-authorization" || name == "cookie" ||
            name.find("token") != std::string::npos)
            return true;
    }
    const std::size_t query = url.find('?');
    if (query == std::string::npos)
        return false;
    // The parameters end at the fragment. Without one, find() gives npos, the count becomes huge
    // and substr() stops at the end of the URL.
    const std::string parameters = url.substr(query + 1, url.find('#', query) - query - 1);
    for (const std::string& parameter : lang::string::split(parameters, "&")) {
        if (lowerCase(parameter.substr(0, parameter.find('='))).find("token") != std::string::npos)
            return true;
    }
    return false;
}

net::HttpResponse sendWithHttpRequest(const std::string& method, const std::string& url,
                                      const std::string& body, const std::vector<std::string>& headers) {
    lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
    for (const std::string& line : headers)
        request->setHeader(line);
    return method == "POST" ? request->post(url, body) : request->get(url);
}

/// The content of the cache file at `path`, read through the opener within
/// CachedURLProtocol::MAX_FILE_BYTES; nothing when there is none, or when it is refused (a FIFO, a device, a
/// file above the bound, one that cannot be read), which a WARNING names.
std::optional<std::string> readCacheFile(const std::string& path) {
    try {
        return io::readInputFile(path, CachedURLProtocol::MAX_FILE_BYTES);
    } catch (const io::FileRefusal& e) {
        if (e.kind() != io::FileRefusal::MISSING)
            lang::log::log(CACHED_URL_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                           "Ignoring the cached file %s", e.what());
        return std::nullopt;
    }
}

/// The URL without its query, for log lines.
std::string withoutQuery(const std::string& url) {
    return url.substr(0, url.find_first_of("?#"));
}

} // namespace

// An empty folder or transport selects the default. The folder has to end in "/", because file
// names are appended to it directly and store() creates directories only up to its last slash.
CachedURLProtocol::CachedURLProtocol(std::string folder, Transport transport)
    : m_folder(folder.empty() ? io::detail::fileCachePath() + "CachedURLs/" : std::move(folder)),
      m_transport(transport ? std::move(transport) : Transport(&sendWithHttpRequest)) {}

void CachedURLProtocol::setClock(std::int64_t (*clock)()) {
    s_cachedUrlClock = clock;
}

bool CachedURLProtocol::canInitWithRequest(const std::string& method, const std::string& url,
                                           const std::vector<std::string>& headers) {
    const std::size_t colon = url.find(':');
    return method == "GET" && colon != std::string::npos && lowerCase(url.substr(0, colon)) == "https" &&
           !carriesCredential(url, headers);
}

// The seconds of the max-age directive, or 0 when it is absent or not a plain number: "public,
// max-age=600, immutable" gives 600, while "max-age=-1" gives 0.
std::int64_t CachedURLProtocol::maxAge(const std::string& cacheControl) {
    const std::string key = "max-age=";
    const std::size_t at = lowerCase(cacheControl).find(key);
    if (at == std::string::npos)
        return 0;
    const std::size_t start = at + key.size();
    const std::string number =
        lang::string::trim(cacheControl.substr(start, cacheControl.find(',', start) - start));
    // Twelve digits at most keep strtoll(), and the later sum with the current time, far from
    // overflow.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 12)
        return 0;
    return std::strtoll(number.c_str(), nullptr, 10);
}

// The whole URL is hashed, query included, so addresses that differ only in their query get files
// of their own.
std::string CachedURLProtocol::cachePathForRequest(const std::string& url) const {
    return m_folder + lowerCase(util::SHA1::hash(url));
}

net::HttpResponse CachedURLProtocol::get(const std::string& url, const std::vector<std::string>& headers) {
    if (!canInitWithRequest("GET", url, headers))
        return m_transport("GET", url, std::string(), headers);

    const std::optional<std::string> bytes = readCacheFile(cachePathForRequest(url));
    if (bytes) {
        const std::optional<CachedURLData> entry = CachedURLData::read(*bytes);
        // The stored URL is compared because the file name is only a hash. An entry that expires
        // at 1000 is still served at 999 but not at 1000; a stale file stays until a new answer
        // replaces it.
        if (entry && entry->response.url == url && cachedUrlNow() < entry->expires) {
            lang::log::log(CACHED_URL_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_DEBUG,
                           "CachedURLProtocol startLoading: %s from cache: YES",
                           lang::log::outside(withoutQuery(url)).c_str());
            return entry->response;
        }
    }
    lang::log::log(CACHED_URL_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_DEBUG,
                   "CachedURLProtocol startLoading: %s from cache: NO",
                   lang::log::outside(withoutQuery(url)).c_str());
    net::HttpResponse response = m_transport("GET", url, std::string(), headers);
    std::int64_t seconds = 0;
    if (mayStore(url, response, &seconds))
        store(url, response, seconds);
    return response;
}

net::HttpResponse CachedURLProtocol::post(const std::string& url, const std::string& body,
                                          const std::vector<std::string>& headers) {
    return m_transport("POST", url, body, headers);
}

// Sets `seconds` only once the status, URL, cookie and directive checks have passed. An answer
// without max-age counts as 0 seconds.
bool CachedURLProtocol::mayStore(const std::string& url, const net::HttpResponse& response,
                                 std::int64_t* seconds) const {
    // An answer that reports another URL than the one asked for, as after a redirect, is not kept:
    // get() would look it up under the requested URL and reject it.
    if (response.status != 200 || response.url != url || !headerValue(response.headers, "set-cookie").empty())
        return false;
    const std::string cacheControl = lowerCase(headerValue(response.headers, "cache-control"));
    if (cacheControl.find("no-store") != std::string::npos ||
        cacheControl.find("private") != std::string::npos)
        return false;
    *seconds = maxAge(cacheControl);
    return *seconds >= MIN_MAX_AGE;
}

// Writes the entry to a temporary file and renames it into place, so a reader finds the old entry
// or the new one, never half of one. A failure is only logged, as the caller already has the
// answer.
void CachedURLProtocol::store(const std::string& url, const net::HttpResponse& response,
                              std::int64_t seconds) const {
    CachedURLData data;
    data.response = response;
    data.response.cookies.clear();
    data.expires = cachedUrlNow() + seconds;
    const std::string bytes = data.write();
    const std::string path = cachePathForRequest(url);
    // The process id and the counter give each write its own temporary name, so that threads or
    // processes storing the same URL do not write into one file.
    static std::atomic<unsigned> s_writes{0};
    const std::string temporary =
        path + ".part" + std::to_string(::getpid()) + "-" + std::to_string(++s_writes);
    // Creates each directory of the path in turn; for "/a/b/" that is "/a", then "/a/b". Results
    // are ignored because an existing directory is normal, and a real failure shows in open().
    for (std::size_t slash = m_folder.find('/', 1); slash != std::string::npos;
         slash = m_folder.find('/', slash + 1))
        ::mkdir(m_folder.substr(0, slash).c_str(), 0700);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    // write() may take fewer bytes than offered, so the loop goes on from where it stopped.
    for (std::size_t at = 0; written && at < bytes.size();) {
        const ssize_t count = ::write(fd, bytes.data() + at, bytes.size() - at);
        written = count > 0;
        at += written ? static_cast<std::size_t>(count) : 0;
    }
    if (fd >= 0) {
        // The data is flushed before the rename, so that the final name does not point to content
        // that has not reached the disk. The call stands before `written` in both lines, so the
        // descriptor is closed even after a failed write.
        written = ::fsync(fd) == 0 && written;
        written = ::close(fd) == 0 && written;
    }
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        lang::log::log(CACHED_URL_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Could not keep %s in the cache", lang::log::outside(withoutQuery(url)).c_str());
        return;
    }
    lang::log::log(CACHED_URL_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_DEBUG,
                   "CachedURLProtocol connectionDidFinishLoading: %s, save toDisk: YES",
                   lang::log::outside(withoutQuery(url)).c_str());
}

} // namespace nimbl
