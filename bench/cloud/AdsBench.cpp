// The ads client's worker and download paths beside their peers:
//
// - nimbl::ads::TaskDispatcher, whose thread lives only while there is work (and 250 ms after it), against
//   one persistent worker thread with a condition variable, for 10 000 small tasks queued in bursts of 1, 10
//   and 100 (each burst waited for before the next). The goal: bursts of one within 2 times the persistent
//   worker's time;
// - nimbl::ads::ContentCache downloading 1, 10 and 100 MB from a loopback server into its cache folder,
//   against libcurl writing the same bytes to a file itself (the goal: within 1.2 times, with the resident
//   memory flat; "rss_growth_mb" is the growth of the process's peak resident size during the run).
#include "../../tests/net/LoopbackServer.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cloud/ads/ContentCache.h>
#include <cloud/ads/TaskDispatcher.h>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <deque>
#include <functional>
#include <io/CacheFileSystem.h>
#include <io/DirectoryRoots.h>
#include <lang/EventQueue.h>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <util/Settings.h>

namespace {

// Divisible by the burst sizes used below (1, 10 and 100), so the queuing loops hand over exactly
// this many tasks and the item count holds; a burst of 3 would queue 10002.
constexpr int TASKS = 10000;

// Spins, yielding the processor, until the counter reaches the value. The acquire load pairs with
// the release increments in the tasks, so what a counted task wrote is visible once this returns.
void waitFor(const std::atomic<int>& counter, int value) {
    while (counter.load(std::memory_order_acquire) < value)
        std::this_thread::yield();
}

void BM_TaskDispatcher(benchmark::State& state) {
    const int burst = static_cast<int>(state.range(0));
    // Built once, outside the timed loop, so one dispatcher serves all the rounds of a run.
    lang::Ptr<nimbl::ads::TaskDispatcher> dispatcher = new nimbl::ads::TaskDispatcher;
    for (auto _ : state) {
        // The tasks hold a reference to this local counter. The last wait of the round sees all
        // TASKS increments, so no task touches it after it goes out of scope.
        std::atomic<int> done{0};
        for (int queued = 0; queued < TASKS; queued += burst) {
            for (int i = 0; i < burst; ++i)
                dispatcher->enqueue([&done] { done.fetch_add(1, std::memory_order_release); });
            // The counter runs on through the round, so the target is cumulative: with bursts of
            // 10, the third starts at queued = 20 and waits for 30.
            waitFor(done, queued + burst);
        }
    }
    state.SetItemsProcessed(state.iterations() * TASKS);
}
// The tasks run on another thread, so wall time is the measure; the calling thread's processor
// time would leave their work out.
BENCHMARK(BM_TaskDispatcher)->Arg(1)->Arg(10)->Arg(100)->UseRealTime();

/// The peer: one thread that waits on a condition variable for the whole run.
class PersistentWorker {
public:
    PersistentWorker() : m_thread([this] { run(); }) {}
    ~PersistentWorker() {
        {
            // The flag changes under the mutex, so the worker cannot check its condition, miss the
            // change and then sleep through the notification. Joining afterwards keeps the members
            // alive until the thread has left run().
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void enqueue(std::function<void()> task) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        // Notified after the lock is released, so the woken worker does not at once block on the
        // mutex.
        m_wake.notify_one();
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            // The wait ends with an empty queue only when stopping, so tasks still queued at
            // destruction run before the thread exits.
            if (m_tasks.empty())
                return;
            std::function<void()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            // The task runs unlocked so that enqueue() can go on meanwhile; the lock is taken
            // again because the wait and the queue check need it held.
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    // Declared last because members are built in order: the thread starts run() at once and needs
    // the mutex, condition, queue and flag to exist.
    std::thread m_thread;
};

void BM_PersistentWorker(benchmark::State& state) {
    const int burst = static_cast<int>(state.range(0));
    PersistentWorker worker;
    for (auto _ : state) {
        std::atomic<int> done{0};
        for (int queued = 0; queued < TASKS; queued += burst) {
            for (int i = 0; i < burst; ++i)
                worker.enqueue([&done] { done.fetch_add(1, std::memory_order_release); });
            waitFor(done, queued + burst);
        }
    }
    state.SetItemsProcessed(state.iterations() * TASKS);
}
BENCHMARK(BM_PersistentWorker)->Arg(1)->Arg(10)->Arg(100)->UseRealTime();

/// Serves "/bytes/<n>": n bytes streamed in 64 KiB chunks, never held whole.
nettest::LoopbackServer& mediaServer() {
    // Started on first use and never deleted, so both download benchmarks share one server until
    // the process ends.
    static nettest::LoopbackServer* const instance = [] {
        auto* loopback = new nettest::LoopbackServer;
        loopback->server().Get(R"(/bytes/(\d+))",
                               [](const httplib::Request& request, httplib::Response& response) {
                                   // Static because the content provider runs after this handler
                                   // has returned.
                                   static const std::string chunk(64 * 1024, 'v');
                                   const std::size_t size = std::stoul(request.matches[1]);
                                   response.set_content_provider(
                                       size, "application/octet-stream",
                                       [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                           (void)offset;
                                           // The offset does not matter as all bytes are alike.
                                           // The length is what remains to send, so the minimum
                                           // cuts the last piece to fit; 1 MiB goes out as 16
                                           // chunks.
                                           return sink.write(chunk.data(), std::min(length, chunk.size()));
                                       });
                               });
        loopback->start();
        return loopback;
    }();
    return *instance;
}

/// A fresh file-cache folder for the run.
const std::string& cacheFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/ads-bench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        const std::string path = std::string(made ? made : "/tmp") + "/";
        // Sets the path for the whole process, once. The trailing slash matters, as file names are
        // appended directly.
        io::detail::setFileCachePath(path);
        return path;
    }();
    return folder;
}

double peakResidentMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB. It is a high-water mark that never falls, so a run shows
    // growth only beyond the peak of earlier runs in the process.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ContentCacheDownload(benchmark::State& state) {
    // Called for its side effect: the cache path must be set before the download starts.
    cacheFolder();
    // Each size within the limit; the default keeps videos to 64 MiB.
    util::Settings::instance().set("videoReplyLimitBytes", std::to_string(state.range(0)));
    const std::string url = mediaServer().url("/bytes/" + std::to_string(state.range(0)));
    lang::Ptr<nimbl::ads::ContentCache> cache = new nimbl::ads::ContentCache;
    bool ready = false;
    bool ok = false;
    lang::Ptr<lang::event::Link> link =
        lang::event::listen(cache->CONTENT_READY, [&](const std::string&, bool good) {
            ready = true;
            ok = good;
        });
    const double peakBefore = peakResidentMegabytes();
    for (auto _ : state) {
        ready = false;
        cache->request(url);
        // The listener sets the flag while events are processed, so this thread must keep pumping
        // the queue. The sleep can add 200 microseconds or a little more to a measured time, which
        // weighs most on the smallest size.
        while (!ready) {
            lang::event::process(0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        state.PauseTiming();
        if (!ok)
            state.SkipWithError("download failed");
        // Removed untimed, so the next round starts without the file.
        io::CacheFileSystem::remove(nimbl::ads::ContentCache::urlToFilePath(url));
        state.ResumeTiming();
    }
    state.counters["rss_growth_mb"] = peakResidentMegabytes() - peakBefore;
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ContentCacheDownload)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Arg(100 << 20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* file) {
    // fwrite counts items, while libcurl expects bytes; a smaller number than it passed makes the
    // transfer fail with a write error.
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

void BM_CurlDownloadToFile(benchmark::State& state) {
    const std::string url = mediaServer().url("/bytes/" + std::to_string(state.range(0)));
    const std::string path = cacheFolder() + "curl-peer.bin";
    const double peakBefore = peakResidentMegabytes();
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "wb");
        // A new handle for each round, so connecting is part of the measured time and no
        // connection is reused.
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        const CURLcode result = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        // Closed while still timed, so flushing the last buffered bytes counts towards the
        // download.
        std::fclose(file);
        state.PauseTiming();
        if (result != CURLE_OK)
            state.SkipWithError("download failed");
        std::remove(path.c_str());
        state.ResumeTiming();
    }
    state.counters["rss_growth_mb"] = peakResidentMegabytes() - peakBefore;
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CurlDownloadToFile)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Arg(100 << 20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
