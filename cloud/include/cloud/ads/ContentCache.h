#pragma once

#include <atomic>
#include <lang/Event.h>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace nimbl::ads {

class TaskDispatcher;

/// Keeps ad media on disk, in the folder "kavrelAdsCache" of the file-cache directory, so that an ad plays
/// from a local file. Each requested URL is downloaded once, on the cache's own worker thread, into a file
/// named after the URL's SHA-1; CONTENT_READY tells the main thread when a download has ended.
///
/// ```
/// lang::Ptr<nimbl::ads::ContentCache> cache = new nimbl::ads::ContentCache;
/// auto link = lang::event::listen(cache->CONTENT_READY, [&](const std::string& url, bool ok) {
///     if (ok) play(cache->get(url));
/// });
/// cache->request("https://ads.example/clip.mp4");
/// ```
///
/// Only a complete answer is kept: a download is written under a temporary name (the file's name and
/// ".part") and renamed when it has ended, so a partial or error file is never served. When a download
/// fails after a server that offers ranges ("Accept-Ranges: bytes") sent part of the file, the part stays
/// and the next request of the URL asks for the rest ("Range", with "If-Range" naming the version begun);
/// a server that then answers with the whole file starts it again. Any other failure removes the part.
///
/// Downloads are media downloads (net::HttpRequest::setMediaDownload: at most five https redirects, http
/// ones on this machine only under development's "cloudLoopbackHttp"), bounded by the setting
/// "videoReplyLimitBytes" (nimbl::CloudSettings::videoReplyLimit) for the whole file; only http and https
/// URLs are fetched. Destroying the cache cancels the running download.
///
/// A file already there counts only when the opener takes it (io::checkInputFile()) and it is no link: a
/// regular file within that same bound, "videoReplyLimitBytes". Anything else in its place (a FIFO, a device,
/// a folder, a link, a file above the bound) is downloaded again, the new file replacing it (a folder is
/// removed with what it holds), after a WARNING "Downloading again the cached file <path>: <why>".
///
/// A download writes only a regular file of its own: the partial file is created afresh (O_EXCL, links not
/// followed) after whatever stood at its name is removed unopened, and a resumed one is appended to only
/// while it is the regular file the earlier try left. Nothing outside the cache folder is written.
///
/// request(), get() and discard() belong to the main thread; downloads and their clean() run on the worker.
class ContentCache : public lang::Object {
public:
    /// The cache folder, relative to the file-cache directory.
    static const char* const s_cacheRoot;

    /// Posted when a download of `url` has ended; `ok` tells whether its file is there.
    const lang::event::Event<void(const std::string& url, bool ok)> CONTENT_READY;

    /// An empty table and an idle worker; nothing touches the disk.
    ContentCache();

    /// Cancels the running download (it ends within about a second, whatever the server does) and drops the
    /// queued ones, announcing none of them; then waits for the worker.
    ~ContentCache() override;

    /// Cancels the downloads now, for good; any thread, it waits for nothing.
    void cancel();

    /// Cancels the downloads and waits for the worker, at most until the shutdown's deadline
    /// (TaskDispatcher::waitForWorker()). False when it still runs then: the cache must then be left whole.
    bool waitForDownloads();

    ContentCache(const ContentCache&) = delete;
    ContentCache& operator=(const ContentCache&) = delete;

    /// Tracks `url` (its path empty until its download ends) and queues its download. A URL whose file is
    /// already there, a regular file within its bound, is announced without network access.
    void request(const std::string& url);

    /// The absolute path of the file of `url` once downloaded; empty while pending, after a failure, for an
    /// untracked URL, and when the file has vanished (the URL then stays tracked with an empty path).
    std::string get(const std::string& url);

    /// Forgets `url`; its file goes at the next clean().
    void discard(const std::string& url);

    /// Removes every file of the cache folder that no tracked URL (its file, or the part kept for resuming),
    /// and no running download, holds.
    void clean();

    /// The file's name relative to the file-cache directory: s_cacheRoot, "/", the SHA-1 of the URL as 40
    /// upper-case hexadecimal digits, then the URL's extension: the text after its last "." when no "/"
    /// follows that dot and it is 1 to 10 ASCII letters or digits ("clip.mp4" keeps ".mp4"; "a.mp4?x=1" and
    /// a dot in the host name give none).
    static std::string urlToFilePath(const std::string& url);

private:
    void download(const std::string& url);
    void fetchInto(const std::string& url, const std::string& name);

    lang::Mutex m_mutex;
    std::map<std::string, std::string> m_entries;
    /// The names of the files that downloads are writing now.
    std::set<std::string> m_writing;
    /// The URLs whose part stays for resuming, with the version it belongs to (may be empty).
    std::map<std::string, std::string> m_resumable;
    lang::Ptr<TaskDispatcher> m_dispatcher;
    /// The dispatcher's cancel flag, for the downloads; it stays while the dispatcher ends.
    std::shared_ptr<const std::atomic<bool>> m_cancel;
};

} // namespace nimbl::ads
