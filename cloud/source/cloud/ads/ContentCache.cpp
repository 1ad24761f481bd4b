#include <cloud/CloudServiceException.h>
#include <cloud/ads/ContentCache.h>
#include <cloud/ads/TaskDispatcher.h>
#include <cstdio>
#include <io/CacheFileSystem.h>
#include <io/DirectoryRoots.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/Log.h>
#include <lang/MutexLock.h>
#include <net/HttpRequest.h>
#include <net/HttpStatusCode.h>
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

/// The receive function of a download: the bytes go straight into the file, chunk by chunk.
class HttpWriter {
public:
    explicit HttpWriter(io::OutputStream& out) : m_out(out) {}

    unsigned long writeFunc(const char* data, unsigned long size) {
        try {
            m_out.write(data, static_cast<int>(size));
            return size;
        } catch (const std::exception& e) {
            lang::log::log(CACHE_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "Write failed: %s",
                           e.what());
            return 0;
        }
    }

private:
    io::OutputStream& m_out;
};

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
}

void ContentCache::clean() {
    std::set<std::string> held;
    {
        lang::MutexLock lock(m_mutex);
        for (const auto& entry : m_entries)
            held.insert(urlToFilePath(entry.first));
        held.insert(m_writing.begin(), m_writing.end());
    }
    const std::string root = s_cacheRoot;
    if (!io::CacheFileSystem::isDirectory(root))
        return;
    for (const io::DirEntry& file : io::CacheFileSystem::enumerate(root, "", io::DirEntry::KIND_FILE, false)) {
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
    const std::string name = urlToFilePath(url);
    try {
        if (!io::CacheFileSystem::isDirectory(s_cacheRoot))
            io::CacheFileSystem::createDirectory(s_cacheRoot, false);
        if (!io::CacheFileSystem::isFile(name)) {
            clean();
            fetchInto(url, name);
        }
        const std::string path = io::CacheFileSystem::createInputStream(name)->toString();
        {
            lang::MutexLock lock(m_mutex);
            m_entries[url] = path;
        }
        lang::event::post(CONTENT_READY, url, true);
    } catch (const std::exception& e) {
        lang::log::log(CACHE_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "Download failed: %s",
                       e.what());
        lang::event::post(CONTENT_READY, url, false);
    }
}

void ContentCache::fetchInto(const std::string& url, const std::string& name) {
    const std::string partial = name + PARTIAL_SUFFIX;
    {
        lang::MutexLock lock(m_mutex);
        m_writing.insert(partial);
    }
    try {
        int status = 0;
        {
            lang::Ptr<io::FileOutputStream> out = io::CacheFileSystem::createOutputStream(partial, false);
            HttpWriter writer(*out);
            lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
            request->setCancelFlag(m_cancel.get());
            request->setReceiveFunction(net::HttpRequest::ReceiveFunction(&writer, &HttpWriter::writeFunc));
            status = request->get(url).status;
        }
        if (status != net::HTTP_OK)
            throw CloudServiceException(net::toString(static_cast<net::HttpStatusCode>(status)), status);
        const std::string root = io::detail::fileCachePath();
        if (std::rename((root + partial).c_str(), (root + name).c_str()) != 0)
            throw io::IOException(lang::Format("Failed to rename {0} to {1}", partial, name));
    } catch (...) {
        removeQuietly(partial);
        lang::MutexLock lock(m_mutex);
        m_writing.erase(partial);
        throw;
    }
    lang::MutexLock lock(m_mutex);
    m_writing.erase(partial);
}

} // namespace nimbl::ads
