/*
 * Tests the cache that downloads ad media in the background, stores each file under a name made
 * from its URL and announces the outcome as an event. A test requests a URL, pumps the event queue
 * until the listener has recorded an announcement, then looks at the path the cache gives out, the
 * files in its folder and the number of requests the server saw. Servers with scripted raw answers
 * play the broken and silent ones. The later tests put unsuitable entries where the cache wants to
 * write, and drop the cache during a download.
 */
#include "cloud/ads/EventPump.h"
#include "io/RootsFixture.h"
#include "net/LoopbackServer.h"

#include <atomic>
#include <chrono>
#include <cloud/ads/ContentCache.h>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <io/CacheFileSystem.h>
#include <iostream>
#include <lang/String.h>
#include <mutex>
#include <sstream>
#include <support/LogCapture.h>
#include <support/OpenWatch.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <util/SHA1.h>
#include <util/Settings.h>

namespace {

using nimbl::ads::ContentCache;

/// Media on a loopback server: "/media/<name>" answers "bytes of <name>", "/missing/<name>" 404.
class ContentCacheTest : public io::test::RootsFixture {
protected:
    void SetUp() override {
        RootsFixture::SetUp();
        httplib::Server& server = m_server.server();
        // The handlers run on threads of the server, which is why the counter and the flags they
        // touch are atomic.
        server.Get(R"(/media/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
            ++m_hits;
            response.set_content("bytes of " + request.matches[1].str(), "video/mp4");
        });
        server.Get(R"(/missing/(.*))", [this](const httplib::Request&, httplib::Response& response) {
            ++m_hits;
            response.status = 404;
            response.set_content("not here", "text/plain");
        });
        server.Get(R"(/slow/(.*))", [this](const httplib::Request&, httplib::Response& response) {
            // The flag tells the test that the request has arrived; the reply is then held back
            // until the test, or TearDown, releases it.
            m_slowArrived = true;
            while (!m_releaseSlow)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            response.set_content("slow bytes", "video/mp4");
        });
        m_server.start();
        m_link = lang::event::listen(m_cache->CONTENT_READY, [this](const std::string& url, bool ok) {
            m_ready.push_back(url + (ok ? " true" : " false"));
            m_readyOnMainThread = m_readyOnMainThread && std::this_thread::get_id() == m_mainThread;
        });
    }

    void TearDown() override {
        // Comes first: a handler still looping in /slow/ would otherwise keep its server thread,
        // and a download waiting on it, from ending. The events are cleared after the cache is
        // gone, so none that it posted outlives the test.
        m_releaseSlow = true;
        m_cache = nullptr;
        lang::event::clearEvents();
        util::Settings::instance().reset();
    }

    /// Requests `url` and waits for its announcement.
    std::string fetch(const std::string& url) {
        // Announcements are counted rather than looked up, so that one left from an earlier
        // request of the same URL does not pass for the new one.
        const size_t before = m_ready.size();
        m_cache->request(url);
        if (!adstest::pumpUntil([&] { return m_ready.size() > before; }))
            return "(no announcement)";
        return m_ready.back();
    }

    std::vector<std::string> cacheFolder() const {
        std::vector<std::string> names;
        for (const io::DirEntry& entry :
             io::CacheFileSystem::enumerate(ContentCache::s_cacheRoot, "", 1, false))
            names.push_back(entry.path);
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string fileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    nettest::LoopbackServer m_server;
    std::atomic<int> m_hits{0};
    std::atomic<bool> m_slowArrived{false};
    std::atomic<bool> m_releaseSlow{false};
    lang::Ptr<ContentCache> m_cache = new ContentCache;
    lang::Ptr<lang::event::Link> m_link;
    std::vector<std::string> m_ready;
    std::thread::id m_mainThread = std::this_thread::get_id();
    bool m_readyOnMainThread = true;
};

TEST_F(ContentCacheTest, NamesAFileAfterTheUrlDigestAndAPlainExtension) {
    struct Case {
        std::string url;
        std::string extension;
    };
    // The extension is what follows the last dot of the whole URL, kept when it is one to ten
    // letters or digits: abcdefghij has ten and stays, one letter more and it is dropped. The
    // query is not cut off first, so "mp4?size=2" does not qualify, and neither does "com/clip"
    // or, after the dots of a path, "/clip". The case of the letters is kept.
    const Case cases[] = {
        {"https://ads.example/v/clip.mp4", ".mp4"},
        {"https://ads.example/v/CLIP.Mp4", ".Mp4"},
        {"https://ads.example.com/clip", ""},
        {"https://ads.example/clip.mp4?size=2", ""},
        {"https://ads.example/clip.abcdefghij", ".abcdefghij"},
        {"https://ads.example/clip.abcdefghijk", ""},
        {"https://ads.example/clip.", ""},
        {"https://ads.example/clip.m-4", ""},
        {"https://ads.example/a.b/../clip", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ContentCache::urlToFilePath(c.url),
                  "kavrelAdsCache/" + util::SHA1::hash(c.url) + c.extension)
            << c.url;
    }
}

TEST_F(ContentCacheTest, DownloadsOnceAndAnnouncesOnTheMainThread) {
    const std::string url = m_server.url("/media/clip.mp4");
    m_cache->request(url);
    EXPECT_EQ(m_cache->get(url), "");
    ASSERT_TRUE(adstest::pumpUntil([&] { return !m_ready.empty(); }));
    EXPECT_EQ(m_ready, std::vector<std::string>{url + " true"});
    EXPECT_TRUE(m_readyOnMainThread);
    const std::string path = m_cache->get(url);
    EXPECT_EQ(path, cache("kavrelAdsCache/" + util::SHA1::hash(url) + ".mp4"));
    EXPECT_EQ(fileText(path), "bytes of clip.mp4");
    EXPECT_EQ(m_hits, 1);

    // A present file is announced again without network access.
    EXPECT_EQ(fetch(url), url + " true");
    EXPECT_EQ(m_hits, 1);
    EXPECT_EQ(m_cache->get(url), path);
}

TEST_F(ContentCacheTest, KeepsNothingOfAFailedDownload) {
    support::LogCapture log;
    const std::string missing = m_server.url("/missing/clip.mp4");
    EXPECT_EQ(fetch(missing), missing + " false");
    EXPECT_EQ(m_cache->get(missing), "");
    // The body of the 404, "not here", must not be stored as if it were the video.
    EXPECT_EQ(cacheFolder(), std::vector<std::string>{});
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Ads/ContentCache", "Download failed: 404 Not Found"), 1);

    // The URL stays tracked; a later request goes to the network again.
    EXPECT_EQ(fetch(missing), missing + " false");
    EXPECT_EQ(m_hits, 2);

    const std::string local = "file:///etc/hostname";
    EXPECT_EQ(fetch(local), local + " false");
    EXPECT_EQ(cacheFolder(), std::vector<std::string>{});
}

TEST_F(ContentCacheTest, DropsATransferCutShort) {
    nettest::RawServer raw;
    // The status is 200 and just 11 of the 1000 promised bytes arrive, so the length is the one
    // sign of the break. Without Accept-Ranges no partial file is kept either.
    raw.answerOnce("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nonly a part");
    const std::string url = raw.url("/clip.mp4");
    EXPECT_EQ(fetch(url), url + " false");
    EXPECT_EQ(cacheFolder(), std::vector<std::string>{});
    EXPECT_EQ(m_cache->get(url), "");
}

TEST_F(ContentCacheTest, CleanRemovesOnlyFilesNoRequestHolds) {
    const std::string kept = m_server.url("/media/kept.mp4");
    const std::string dropped = m_server.url("/media/dropped.mp4");
    ASSERT_EQ(fetch(kept), kept + " true");
    ASSERT_EQ(fetch(dropped), dropped + " true");
    const std::string droppedName = ContentCache::urlToFilePath(dropped);
    EXPECT_TRUE(io::CacheFileSystem::isFile(droppedName));

    // discard only forgets the URL. The file goes in the clean-up that precedes the next download,
    // here the one of other, which leaves two files.
    m_cache->discard(dropped);
    EXPECT_EQ(m_cache->get(dropped), "");
    EXPECT_TRUE(io::CacheFileSystem::isFile(droppedName)); // until the next download that goes out

    const std::string other = m_server.url("/media/other.mp4");
    ASSERT_EQ(fetch(other), other + " true");
    EXPECT_FALSE(io::CacheFileSystem::isFile(droppedName));
    EXPECT_EQ(cacheFolder().size(), 2u);
    EXPECT_NE(m_cache->get(kept), "");
}

TEST_F(ContentCacheTest, CleanLeavesTheFileOfARunningDownloadAlone) {
    const std::string url = m_server.url("/slow/clip.mp4");
    m_cache->request(url);
    // Waiting for the server to see the request makes sure the download is running when clean is
    // called.
    ASSERT_TRUE(adstest::pumpUntil([&] { return m_slowArrived.load(); }));
    m_cache->clean();
    m_releaseSlow = true;
    ASSERT_TRUE(adstest::pumpUntil([&] { return !m_ready.empty(); }));
    EXPECT_EQ(m_ready.back(), url + " true");
    EXPECT_EQ(fileText(m_cache->get(url)), "slow bytes");
}

TEST_F(ContentCacheTest, AFileDeletedBehindItsBackIsFetchedAgain) {
    const std::string url = m_server.url("/media/clip.mp4");
    ASSERT_EQ(fetch(url), url + " true");
    // The cache still tracks the URL, so get has to look at the disk to answer with an empty path,
    // and the new request causes the second hit.
    io::CacheFileSystem::remove(ContentCache::urlToFilePath(url));
    EXPECT_EQ(m_cache->get(url), "");
    ASSERT_EQ(fetch(url), url + " true");
    EXPECT_EQ(m_hits, 2);
    EXPECT_NE(m_cache->get(url), "");
}

/// A reply of `body` cut short after `sent` bytes of it: the connection closes.
std::string cutShort(const std::string& headers, const std::string& body, size_t sent) {
    // Content-Length states the full size while only the first part follows: a body of 1000 bytes
    // with sent at 400 announces 1000 and ends after 400. The extra headers go in as they are, so
    // each must bring its own line ending.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers +
           "Connection: close\r\n\r\n" + body.substr(0, sent);
}

TEST_F(ContentCacheTest, ResumesADownloadWhereTheServerOffersRanges) {
    const std::string video = [] {
        std::string bytes(1000, '\0');
        // The alphabet repeats every 26 bytes, so a rest joined at a wrong offset shows: byte 400
        // must be 'k', as 400 % 26 is 10.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>('a' + i % 26);
        return bytes;
    }();
    const std::string newer(900, 'N');
    const std::string ranges = "Accept-Ranges: bytes\r\nETag: \"v1\"\r\n";
    const std::string rest = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 400-999/1000\r\n"
                             "Content-Length: 600\r\nConnection: close\r\n\r\n" +
                             video.substr(400);
    const std::string whole = "HTTP/1.1 200 OK\r\nContent-Length: 900\r\nConnection: close\r\n\r\n" + newer;
    struct Case {
        const char* name;
        std::string first;
        std::string second;
        bool partKept;
        const char* rangeAsked; // nullptr: none
        std::string stored;
    };
    // In the first row the second reply is a 206 whose 600 bytes are appended to the 400 kept
    // ones. In the second the server answers the range request with 200 and 900 new bytes, which
    // must replace the part rather than follow it. In the third nothing is kept and the second
    // request is a plain one.
    const Case cases[] = {
        {"ranges, the rest", cutShort(ranges, video, 400), rest, true, "range: bytes=400-", video},
        {"ranges, the whole anew", cutShort(ranges, video, 400), whole, true, "range: bytes=400-", newer},
        {"no ranges", cutShort("", video, 400), whole, false, nullptr, newer},
    };
    for (const Case& c : cases) {
        nettest::RawServer raw;
        raw.answerInTurn({c.first, c.second});
        const std::string url = raw.url("/clip.mp4");
        const std::string name = ContentCache::urlToFilePath(url);
        const std::string part = name.substr(name.find('/') + 1) + ".part";
        EXPECT_EQ(fetch(url), url + " false") << c.name;
        EXPECT_EQ(cacheFolder(), c.partKept ? std::vector<std::string>{part} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(fetch(url), url + " true") << c.name;
        EXPECT_TRUE(fileText(m_cache->get(url)) == c.stored) << c.name;
        EXPECT_EQ(cacheFolder().size(), 1u) << c.name;
        std::vector<std::string> heads = raw.receivedHeads();
        ASSERT_EQ(heads.size(), 2u) << c.name;
        for (std::string& head : heads)
            head = lang::string::tolower(head);
        EXPECT_EQ(heads[0].find("range:"), std::string::npos) << c.name;
        if (c.rangeAsked != nullptr) {
            EXPECT_NE(heads[1].find(c.rangeAsked), std::string::npos) << c.name << "\n" << heads[1];
            // If-Range carries the ETag of the first reply: the server may send the rest only if
            // its file is still the same one, else it sends the whole.
            EXPECT_NE(heads[1].find("if-range: \"v1\""), std::string::npos) << c.name << "\n" << heads[1];
        } else {
            EXPECT_EQ(heads[1].find("range:"), std::string::npos) << c.name;
        }
        // A range counts bytes of the encoded body, so a compressed reply would not fit the offset
        // of the stored part.
        EXPECT_NE(heads[1].find("accept-encoding: identity"), std::string::npos) << c.name;
        m_cache->discard(url);
        m_cache->clean();
    }
}

TEST_F(ContentCacheTest, KeepsNoVideoOverTheSetLimit) {
    support::LogCapture log;
    util::Settings::instance().set("videoReplyLimitBytes", "20");
    const std::string fits = m_server.url("/media/a.mp4"); // "bytes of a.mp4": 14 bytes
    // "bytes of longer-name.mp4" is 24 bytes, four over the limit.
    const std::string over = m_server.url("/media/longer-name.mp4");
    EXPECT_EQ(fetch(fits), fits + " true");
    EXPECT_EQ(fetch(over), over + " false");
    const std::string failure = "Download failed: reply too large";
    EXPECT_EQ(log.count(lang::log::PRIORITY_ERROR, "Ads/ContentCache", failure), 1);
    EXPECT_EQ(cacheFolder().size(), 1u);
}

TEST_F(ContentCacheTest, AFileInTheCacheThatIsNoRegularFileWithinTheLimitIsDownloadedAgainInItsPlace) {
    util::Settings::instance().set("videoReplyLimitBytes", "100");
    io::CacheFileSystem::createDirectory(ContentCache::s_cacheRoot, false);
    using io::test::Unfit;
    const struct {
        const char* name;
        Unfit make;
        std::string why;
    } cases[] = {
        {"fifo.mp4", Unfit::FIFO, "it is not a regular file"},
        {"zero.mp4", Unfit::LINK_TO_ZERO, "it is not a regular file"},
        {"large.mp4", Unfit::ABOVE_BOUND, "it is larger than 100 bytes, the most read of such a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string url = m_server.url(std::string("/media/") + c.name);
        const std::string path = cache(ContentCache::urlToFilePath(url));
        // 101 bytes is one more than the limit set above, while the fresh reply, such as the 17 of
        // "bytes of fifo.mp4", fits.
        io::test::makeUnfit(path, c.make, 101, std::string(101, 'x'));
        const io::test::FifoWriterLater writer(path);
        support::LogCapture log;
        const int hits = m_hits;
        EXPECT_EQ(fetch(url), url + " true");
        EXPECT_EQ(m_hits, hits + 1);
        EXPECT_EQ(m_cache->get(url), path);
        EXPECT_EQ(fileText(path), std::string("bytes of ") + c.name);
        EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "Ads/ContentCache",
                            "Downloading again the cached file " + path + ": " + c.why),
                  1);
    }
}

/// The names in the folder `path`, whatever they are, sorted.
std::vector<std::string> namesIn(const std::string& path) {
    // Reads the directory itself, without the cache's file system class, so that a FIFO, a link or
    // a folder left behind is listed as well.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// Lets go of a writer that waits for a reader of the FIFO `path`: from `seconds` after it is made until it
/// ends, it holds the FIFO open for reading, so that a download that does wait on the FIFO fails instead of
/// hanging the test.
class FifoReaderLater {
public:
    explicit FifoReaderLater(std::string path, int seconds = 10)
        : m_path(std::move(path)), m_thread([this, seconds] {
              std::unique_lock lock(m_mutex);
              // True means the object ended before the time was up, and the FIFO is not opened at
              // all.
              if (m_stop.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_stopped; }))
                  return;
              // With O_NONBLOCK the open returns at once even if no writer has come yet. It fails
              // when nothing stands at the path, which leaves nothing to close.
              const int reader = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
              // The descriptor stays open until the end, as a writer that lost its last reader
              // would get a broken pipe.
              m_stop.wait(lock, [this] { return m_stopped; });
              if (reader >= 0)
                  ::close(reader);
          }) {}

    FifoReaderLater(const FifoReaderLater&) = delete;
    FifoReaderLater& operator=(const FifoReaderLater&) = delete;

    ~FifoReaderLater() {
        {
            // Set under the mutex, or the thread could check the flag, miss the notification and
            // go on waiting. The join keeps the members alive until the thread is done with them.
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_stop.notify_all();
        m_thread.join();
    }

private:
    const std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopped = false;
    // Declared last so that the mutex, the condition and the flag exist before the thread starts
    // to use them.
    std::thread m_thread;
};

TEST_F(ContentCacheTest, WritesOnlyARegularFileOfItsOwnWhateverStandsInItsPlace) {
    io::test::TemporaryFolder outside;
    // This file lies outside the cache and has to keep its bytes through every row: a download
    // that followed a link would overwrite it.
    io::test::writeFile(outside / "kept", "outside bytes");
    io::CacheFileSystem::createDirectory(ContentCache::s_cacheRoot, false);
    struct Row {
        const char* name;
        std::function<void(const std::string& path)> make;
    };
    std::vector<Row> rows = {
        {"fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"dangling link outside",
         [&](const std::string& path) {
             ASSERT_EQ(::symlink((outside / "absent").c_str(), path.c_str()), 0);
         }},
        {"link to a file outside",
         [&](const std::string& path) { ASSERT_EQ(::symlink((outside / "kept").c_str(), path.c_str()), 0); }},
        {"link to a device",
         [](const std::string& path) { ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0); }},
        {"folder",
         [&](const std::string& path) {
             ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
             // The folder holds a file and a link, so removing it has to go through its contents
             // while leaving the link's target alone.
             io::test::writeFile(path + "/inner", "inner bytes");
             ASSERT_EQ(::symlink((outside / "kept").c_str(), (path + "/link").c_str()), 0);
         }},
    };
    // A trial whether this user may make device nodes. The probe is removed again, since the
    // checks expect nothing but "kept" in the outer folder.
    if (support::makeDeviceNode(outside / "probe", 3)) {
        ::unlink((outside / "probe").c_str());
        rows.push_back({"device node", [](const std::string& path) {
                            ASSERT_TRUE(support::makeDeviceNode(path, 3)) << path;
                        }});
    } else {
        std::cout << "[ ROW SKIPPED ] \"device node\": this user may not make device nodes (mknod: "
                  << std::strerror(errno) << ")\n";
    }
    const auto check = [&](const Row& row, bool partial) {
        // A partial file's place is filled while its download waits for the server, after the clean-up
        // that precedes it.
        std::string file = std::string(row.name) + ".mp4";
        // Spaces are not allowed in a URL, so "link to a device" becomes link-to-a-device.mp4.
        std::replace(file.begin(), file.end(), ' ', '-');
        const std::string url = m_server.url((partial ? "/slow/" : "/media/") + file);
        const std::string name = ContentCache::urlToFilePath(url);
        const std::string path = cache(name);
        const std::string unfit = partial ? path + ".part" : path;
        const FifoReaderLater reader(unfit);
        const io::test::FifoWriterLater writer(unfit);
        // The flags keep their values from the row before; left set, the wait below would pass at
        // once and the reply would not be held.
        m_slowArrived = false;
        m_releaseSlow = false;
        const size_t before = m_ready.size();
        if (partial) {
            m_cache->request(url);
            ASSERT_TRUE(adstest::pumpUntil([&] { return m_slowArrived.load(); }));
            row.make(unfit);
            m_releaseSlow = true;
        } else {
            // Here the entry is there before the request, and must be neither taken for a finished
            // download nor written through.
            row.make(unfit);
            m_cache->request(url);
        }
        ASSERT_TRUE(adstest::pumpUntil([&] { return m_ready.size() > before; }));
        EXPECT_EQ(m_ready.back(), url + " true");
        EXPECT_EQ(m_cache->get(url), path);
        // Read only once it is known to be a file: a FIFO left there would hold the read.
        ASSERT_EQ(io::test::typeOf(path), "file");
        EXPECT_EQ(fileText(path), partial ? "slow bytes" : "bytes of " + file);
        EXPECT_EQ(namesIn(cache(ContentCache::s_cacheRoot)),
                  std::vector<std::string>{name.substr(name.find('/') + 1)});
        // This also shows that writing did not create "absent", the target of the dangling link.
        EXPECT_EQ(namesIn(outside.path()), std::vector<std::string>{"kept"});
        EXPECT_EQ(io::test::readFile(outside / "kept"), "outside bytes");
    };
    for (const Row& row : rows) {
        for (const bool partial : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + " in place of the " +
                         (partial ? "partial file" : "cached file"));
            check(row, partial);
            // Each row starts afresh, whatever the last one left.
            m_cache->clean();
            io::test::removeFolder(cache(ContentCache::s_cacheRoot));
            io::CacheFileSystem::createDirectory(ContentCache::s_cacheRoot, false);
            // The folder is made again at the same path, which the rows' functions still refer to
            // through outside.
            io::test::removeFolder(outside.path());
            ASSERT_EQ(::mkdir(outside.path().c_str(), 0700), 0);
            io::test::writeFile(outside / "kept", "outside bytes");
        }
    }
}

TEST_F(ContentCacheTest, EndsWithoutWaitingForAServerThatNeverAnswers) {
    support::LogCapture log;
    nettest::RawServer silent; // takes the connection, reads the request and never answers
    silent.answerInTurn({""});
    const std::string url = silent.url("/clip.mp4");
    m_cache->request(url);
    m_cache->request(m_server.url("/media/queued.mp4"));
    // The download waits on the network when the cache goes, and the second one waits behind it.
    ASSERT_TRUE(silent.waitForRequests(1));
    const auto start = std::chrono::steady_clock::now();
    // Dropping the cache has to break off the transfer by itself, as the server would keep it
    // waiting.
    m_cache = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Delivers whatever was posted, so the empty list proves that no announcement came, not just
    // that none was delivered.
    lang::event::process(0);
    EXPECT_TRUE(m_ready.empty());
    EXPECT_EQ(m_hits, 0) << "the queued download is not started";
    EXPECT_FALSE(io::CacheFileSystem::isFile(ContentCache::urlToFilePath(url) + ".part"));
    EXPECT_TRUE(log.records.empty()) << log.records.front().message;
}

} // namespace
