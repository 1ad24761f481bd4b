#include <algorithm>
#include <cerrno>
#include <cloud/CloudServiceException.h>
#include <cloud/CloudSettings.h>
#include <cloud/ads/ContentCache.h>
#include <cloud/ads/TaskDispatcher.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io/BasicFileSystem.h>
#include <io/CacheFileSystem.h>
#include <io/DirectoryRoots.h>
#include <io/IOException.h>
#include <io/InputFile.h>
#include <lang/Format.h>
#include <lang/Log.h>
#include <lang/MutexLock.h>
#include <lang/String.h>
#include <net/HttpRequest.h>
#include <net/HttpStatusCode.h>
#include <sys/stat.h>
#include <unistd.h>
#include <util/SHA1.h>

namespace nimbl::ads {

namespace {

const char* const CACHE_TAG = "Ads/ContentCache";
const char* const PARTIAL_SUFFIX = ".part";

bool isPlainExtension(const std::string& extension) {
    if (extension.empty() || extension.size() > 10)
        return false;
    for (const char c : extension) {
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric)
            return false;
    }
    return true;
}

/// Removes what stands at `path`, a link itself rather than what it points at: a folder with everything in
/// it, anything else (a FIFO, a device node, a link, a file) by its name alone. Nothing there is fine.
/// @throws io::IOException when it stays.
void removeInPlace(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return;
    if (S_ISDIR(status.st_mode)) {
        io::BasicFileSystem::remove(path);
        return;
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw io::IOException(lang::Format("Failed to remove {0}: {1}", path, std::strerror(errno)));
}

/// The receiver of a download: the head function picks where the body goes (a fresh file for 200, the end
/// of the partial file for a matching 206, nowhere else), the receive function writes it chunk by chunk,
/// and what the answers tell about resuming the download is kept for the next try.
///
/// Only a regular file of the download's own is written: a fresh file is created in place of whatever stood
/// at its path (a FIFO, a device node, a link, a folder), which is removed first and never opened, and the
/// partial file of an earlier try is appended to only while it is that regular file, links not followed.
class HttpWriter {
public:
    /// `path`: the absolute path of the partial file, which holds `offset` bytes of an earlier try whose
    /// server offered ranges (0: none), under `validator` (an ETag or a date; may be empty).
    HttpWriter(std::string path, std::uint64_t offset, std::string validator)
        : m_path(std::move(path)), m_offset(offset), m_validator(std::move(validator)),
          m_resumable(offset > 0) {}

    ~HttpWriter() { close(); }

    HttpWriter(const HttpWriter&) = delete;
    HttpWriter& operator=(const HttpWriter&) = delete;

    bool head(const net::HttpResponse& response) {
        m_status = response.status;
        if (response.status == net::HTTP_OK) {
            m_resumable = headerValue(response, "accept-ranges") == "bytes";
            m_validator = validatorOf(response);
            return create();
        }
        if (response.status == net::HTTP_PARTIAL_CONTENT && m_offset > 0 &&
            headerValue(response, "content-range").rfind("bytes " + std::to_string(m_offset) + "-", 0) == 0)
            return append();
        m_resumable = false;
        return true;
    }

    unsigned long writeFunc(const char* data, unsigned long size) {
        if (m_file == nullptr)
            return size;
        if (std::fwrite(data, 1, size, m_file) == size)
            return size;
        writeFailed(std::strerror(errno));
        return 0;
    }

    /// Closes the file. @return false when its last bytes could not be written.
    bool close() {
        if (m_file == nullptr)
            return true;
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        return closed;
    }

    /// Whether the whole content is in the file.
    bool complete() const {
        return m_status == net::HTTP_OK || (m_status == net::HTTP_PARTIAL_CONTENT && m_offset > 0);
    }

    /// Whether a failed try may go on from the file's end: the server offered ranges.
    bool resumable() const { return m_resumable; }
    const std::string& validator() const { return m_validator; }
    int status() const { return m_status; }

private:
    /// A fresh regular file at the path, in place of whatever stood there.
    bool create() {
        try {
            removeInPlace(m_path);
        } catch (const std::exception& e) {
            return writeFailed(e.what());
        }
        // O_EXCL: what appears at the path meanwhile, a link included, is refused rather than written.
        return adopt(::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    }

    /// The partial file, opened at its end while it is the regular file of m_offset bytes that the earlier
    /// try left; anything else ends the download, and the part goes.
    bool append() {
        struct stat before {};
        if (::lstat(m_path.c_str(), &before) != 0 || !S_ISREG(before.st_mode) ||
            static_cast<std::uint64_t>(before.st_size) != m_offset) {
            m_resumable = false;
            return writeFailed("the partial file is no longer the one begun");
        }
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat opened {};
        if (fd >= 0 &&
            (::fstat(fd, &opened) != 0 || opened.st_dev != before.st_dev || opened.st_ino != before.st_ino)) {
            ::close(fd);
            m_resumable = false;
            return writeFailed("the partial file was replaced while it was opened");
        }
        return adopt(fd);
    }

    /// Writes through `fd`, an open descriptor or -1 with errno set.
    bool adopt(int fd) {
        if (fd >= 0)
            m_file = ::fdopen(fd, "wb");
        if (m_file != nullptr)
            return true;
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return writeFailed(std::strerror(error));
    }

    /// Logs why the file cannot be written. @return false, which aborts the transfer.
    static bool writeFailed(const std::string& why) {
        lang::log::log(CACHE_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "Write failed: %s",
                       why.c_str());
        return false;
    }

    /// The value of the first header line `name` (lower case), trimmed.
    static std::string headerValue(const net::HttpResponse& response, const std::string& name) {
        for (const std::string& line : response.headers) {
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos && lang::string::tolower(line.substr(0, colon)) == name)
                return lang::string::trim(line.substr(colon + 1));
        }
        return {};
    }

    /// What tells whether the content changed since: a strong ETag, else the modification date.
    static std::string validatorOf(const net::HttpResponse& response) {
        std::string validator = headerValue(response, "etag");
        if (validator.empty() || validator.rfind("W/", 0) == 0)
            validator = headerValue(response, "last-modified");
        const bool printable = std::all_of(validator.begin(), validator.end(),
                                           [](char c) { return static_cast<unsigned char>(c) >= 0x20; });
        return printable ? validator : std::string();
    }

    std::string m_path;
    std::uint64_t m_offset;
    std::string m_validator;
    bool m_resumable;
    int m_status = 0;
    std::FILE* m_file = nullptr;
};

/// The size of the regular file at `path`, links not followed; 0 when there is none.
std::uint64_t fileSize(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

/// Whether the file at `path` is a download kept whole: a regular file of at most `limit` bytes, the cap of
/// its download, as the opener sees it (io::checkInputFile()), and no link to one. A file that is not there
/// is not kept; anything else (a FIFO, a device, a folder, a link, a file above the cap) is not either, and a
/// WARNING names it, so that it is downloaded again in its place.
/// @throws io::FileRefusal when it cannot be looked at (no permission...).
bool isCachedFile(const std::string& path, std::uint64_t limit) {
    std::string refusal;
    try {
        io::checkInputFile(path, limit);
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return true;
        refusal = path + ": it is a link, not a file of the cache";
    } catch (const io::FileRefusal& e) {
        if (e.kind() == io::FileRefusal::MISSING)
            return false;
        if (e.kind() != io::FileRefusal::NOT_REGULAR && e.kind() != io::FileRefusal::TOO_LARGE &&
            e.kind() != io::FileRefusal::DIRECTORY)
            throw;
        refusal = e.what();
    }
    lang::log::log(CACHE_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                   "Downloading again the cached file %s", refusal.c_str());
    return false;
}

void removeQuietly(const std::string& name) {
    try {
        if (io::CacheFileSystem::isFile(name))
            io::CacheFileSystem::remove(name);
    } catch (const std::exception& e) {
        lang::log::log(CACHE_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Failed to remove %s: %s", name.c_str(), e.what());
    }
}

} // namespace

const char* const ContentCache::s_cacheRoot = "kavrelAdsCache";

ContentCache::ContentCache() : m_dispatcher(new TaskDispatcher), m_cancel(m_dispatcher->cancelFlag()) {}

ContentCache::~ContentCache() {
    m_dispatcher = nullptr;
}

void ContentCache::cancel() {
    m_dispatcher->cancel();
}

bool ContentCache::waitForDownloads() {
    return m_dispatcher->waitForWorker("an ad video download");
}

void ContentCache::request(const std::string& url) {
    lang::MutexLock lock(m_mutex);
    m_entries[url].clear();
    m_dispatcher->enqueue([this, url] { download(url); });
}

std::string ContentCache::get(const std::string& url) {
    lang::MutexLock lock(m_mutex);
    const auto entry = m_entries.find(url);
    if (entry == m_entries.end())
        return std::string();
    if (!io::CacheFileSystem::isFile(urlToFilePath(url)))
        entry->second.clear();
    return entry->second;
}

void ContentCache::discard(const std::string& url) {
    lang::MutexLock lock(m_mutex);
    m_entries.erase(url);
    m_resumable.erase(url);
}

void ContentCache::clean() {
    std::set<std::string> held;
    {
        lang::MutexLock lock(m_mutex);
        for (const auto& entry : m_entries) {
            held.insert(urlToFilePath(entry.first));
            if (m_resumable.count(entry.first) != 0)
                held.insert(urlToFilePath(entry.first) + PARTIAL_SUFFIX);
        }
        held.insert(m_writing.begin(), m_writing.end());
    }
    const std::string root = s_cacheRoot;
    if (!io::CacheFileSystem::isDirectory(root))
        return;
    for (const io::DirEntry& file :
         io::CacheFileSystem::enumerate(root, "", io::DirEntry::KIND_FILE, false)) {
        const std::string name = root + "/" + file.path;
        if (held.count(name) == 0)
            removeQuietly(name);
    }
}

std::string ContentCache::urlToFilePath(const std::string& url) {
    std::string name = std::string(s_cacheRoot) + "/" + util::SHA1::hash(url);
    const std::size_t dot = url.rfind('.');
    if (dot != std::string::npos && url.find('/', dot) == std::string::npos) {
        const std::string extension = url.substr(dot + 1);
        if (isPlainExtension(extension))
            name += "." + extension;
    }
    return name;
}

void ContentCache::download(const std::string& url) {
    if (*m_cancel)
        return;
    const std::string name = urlToFilePath(url);
    try {
        if (!io::CacheFileSystem::isDirectory(s_cacheRoot))
            io::CacheFileSystem::createDirectory(s_cacheRoot, false);
        const std::string path = io::detail::fileCachePath() + name;
        const std::uint64_t limit = CloudSettings::videoReplyLimit();
        if (!isCachedFile(path, limit)) {
            clean();
            fetchInto(url, name);
            io::checkInputFile(path, limit);
        }
        {
            lang::MutexLock lock(m_mutex);
            m_entries[url] = path;
        }
        lang::event::post(CONTENT_READY, url, true);
    } catch (const std::exception& e) {
        // While the cache goes, nobody waits for the outcome.
        if (*m_cancel)
            return;
        lang::log::log(CACHE_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Download failed: %s", causeOf(e).c_str());
        lang::event::post(CONTENT_READY, url, false);
    }
}

void ContentCache::fetchInto(const std::string& url, const std::string& name) {
    const std::string partial = name + PARTIAL_SUFFIX;
    const std::string path = io::detail::fileCachePath() + partial;
    const std::uint64_t limit = CloudSettings::videoReplyLimit();
    std::uint64_t offset = 0;
    std::string validator;
    {
        lang::MutexLock lock(m_mutex);
        m_writing.insert(partial);
        const auto resumable = m_resumable.find(url);
        if (resumable != m_resumable.end()) {
            offset = fileSize(path);
            validator = resumable->second;
            m_resumable.erase(resumable);
        }
    }
    if (offset >= limit)
        offset = 0;
    HttpWriter file(path, offset, validator);
    try {
        lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
        request->setMediaDownload(CloudSettings::allowsLoopbackHttp());
        request->setReplyLimit(limit - offset);
        request->setCancelFlag(m_cancel.get());
        if (offset > 0) {
            request->setHeader("Range: bytes=" + std::to_string(offset) + "-");
            if (!validator.empty())
                request->setHeader("If-Range: " + validator);
        }
        request->setHeadFunction(net::HttpRequest::HeadFunction(&file, &HttpWriter::head));
        request->setReceiveFunction(net::HttpRequest::ReceiveFunction(&file, &HttpWriter::writeFunc));
        request->get(url);
        if (!file.close())
            throw io::IOException(lang::Format("Failed to write {0}", partial));
        if (!file.complete())
            throw CloudServiceException(net::toString(static_cast<net::HttpStatusCode>(file.status())),
                                        file.status());
        // A folder in the file's place would refuse the rename at every download.
        const std::string target = io::detail::fileCachePath() + name;
        if (io::BasicFileSystem::isDirectory(target))
            removeInPlace(target);
        if (std::rename(path.c_str(), target.c_str()) != 0)
            throw io::IOException(lang::Format("Failed to rename {0} to {1}", partial, name));
    } catch (...) {
        file.close();
        lang::MutexLock lock(m_mutex);
        m_writing.erase(partial);
        if (file.resumable() && fileSize(path) > 0)
            m_resumable[url] = file.validator();
        else
            removeQuietly(partial);
        throw;
    }
    lang::MutexLock lock(m_mutex);
    m_writing.erase(partial);
}

} // namespace nimbl::ads
