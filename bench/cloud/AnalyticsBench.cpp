#include "../tests/net/LoopbackServer.h"

#include <cloud/analytics/analyticsevents.pb.h>
#include <benchmark/benchmark.h>
#include <cloud/CloudServiceException.h>
#include <cloud/Identity.h>
#include <cloud/Tokens.h>
#include <cloud/analytics/EventDispatcher.h>
#include <cloud/analytics/EventQueue.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <io/DirectoryRoots.h>
#include <stdexcept>
#include <string>
#include <util/Settings.h>
#include <zlib.h>

// The analytics upload's store and upload, and its gzip stream beside zlib:
//
// - AnalyticsPass: one pass of the upload over a stored backlog of 100, 1 000 and 10 000 events: the store
//   read and inflated, written back deflated, the log posted to a collector on the loopback address and the
//   store emptied. The goal: time linear in the number of events;
// - the store's compression (the protocol-buffer runtime's gzip stream at level 9) against zlib's deflate
//   at the same level writing gzip, both starting from the same message. The goal: at most 1.1 times zlib.

namespace {

/// Events shaped like the application's: a name, a timestamp and two parameters.
nimbl::analytics::StoredLogs storeOf(int events) {
    nimbl::analytics::StoredLogs store;
    nimbl::analytics::EventLog* log = store.add_event_logs();
    log->set_access_token("");
    for (int i = 0; i < events; ++i) {
        nimbl::analytics::Event* event = log->add_events();
        event->set_name(i % 3 == 0 ? "page_view" : "button_tap");
        event->set_timestamp("2026-12-14T10:" + std::to_string(10 + i / 6000 % 50) + ":" +
                             std::to_string(10 + i / 100 % 50) + "." + std::to_string(100 + i % 900) +
                             "+0000");
        nimbl::analytics::Parameter* page = event->add_parameters();
        page->set_key("page");
        page->set_value("MainState" + std::to_string(i % 7));
        nimbl::analytics::Parameter* index = event->add_parameters();
        index->set_key("index");
        index->set_value(std::to_string(i));
    }
    return store;
}

/// An identity that is always logged in, with the collector on the loopback server.
class LoopbackIdentity : public nimbl::Identity {
public:
    explicit LoopbackIdentity(const std::string& collectorUrl) : m_collector("collector", collectorUrl, {}) {
        updateTokens(nimbl::Tokens("access", "refresh", 0));
    }
    void login() override {}
    std::string getServerUrl() const override { return "http://127.0.0.1"; }
    nimbl::ServiceConfiguration getServiceConfiguration(const std::string& name) const override {
        if (name != "collector")
            throw nimbl::CloudServiceException("Service " + name + " is not available with this identity");
        return m_collector;
    }
    bool isServiceAvailable(const std::string& name) const override { return name == "collector"; }
    nimbl::ServiceConfigurationTable::Map getAllServiceConfigurations() const override {
        return {{"collector", m_collector}};
    }

private:
    nimbl::ServiceConfiguration m_collector;
};

/// A collector on 127.0.0.1 that takes every log, and an application-data folder of its own.
class LoopbackCollector {
public:
    LoopbackCollector() {
        m_server.server().Post("/collector/events", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("", "text/plain");
        });
        m_server.start();
        char folder[] = "/tmp/analytics-bench-XXXXXX";
        if (!::mkdtemp(folder))
            throw std::runtime_error("no temporary folder");
        m_folder = folder;
        io::detail::setAppdataPath(m_folder + "/");
        util::Settings::instance().set("cloudLoopbackHttp", "true");
    }
    ~LoopbackCollector() {
        std::remove(storePath().c_str());
        std::remove(m_folder.c_str());
    }
    std::string url() const { return m_server.url("/collector/"); }
    std::string storePath() const { return m_folder + "/" + nimbl::analytics::EventDispatcher::LOGFILE_NAME; }

private:
    nettest::LoopbackServer m_server;
    std::string m_folder;
};

void AnalyticsPass(benchmark::State& state) {
    LoopbackCollector collector;
    lang::Ptr<LoopbackIdentity> identity = new LoopbackIdentity(collector.url());
    lang::Ptr<nimbl::analytics::EventQueue> queue = new nimbl::analytics::EventQueue(30);
    lang::Ptr<nimbl::analytics::EventDispatcher> dispatcher =
        new nimbl::analytics::EventDispatcher(identity.get(), queue.get(), 60000, 50000000);
    const std::string stored =
        nimbl::analytics::EventDispatcher::serializeToCodedString(storeOf(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(collector.storePath(), std::ios::binary) << stored;
        state.ResumeTiming();
        dispatcher->processPendingEvents(0.8f, 0);
    }
    if (std::ifstream(collector.storePath()).peek() != std::ifstream::traits_type::eof())
        state.SkipWithError("the pass kept events");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AnalyticsPass)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void Gzip_Protobuf(benchmark::State& state) {
    const nimbl::analytics::StoredLogs store = storeOf(static_cast<int>(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string bytes = nimbl::analytics::EventDispatcher::serializeToCodedString(store);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["compressed"] = static_cast<double>(size);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(store.ByteSizeLong()));
}
BENCHMARK(Gzip_Protobuf)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void Gzip_Zlib(benchmark::State& state) {
    const nimbl::analytics::StoredLogs store = storeOf(static_cast<int>(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string plain = store.SerializeAsString();
        z_stream stream{};
        // Level 9, the default window and memory, and a gzip wrapper, as the gzip stream writes.
        if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            state.SkipWithError("deflateInit2 failed");
            return;
        }
        std::string bytes(deflateBound(&stream, plain.size()), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
        stream.avail_in = static_cast<uInt>(plain.size());
        stream.next_out = reinterpret_cast<Bytef*>(bytes.data());
        stream.avail_out = static_cast<uInt>(bytes.size());
        const int result = deflate(&stream, Z_FINISH);
        bytes.resize(stream.total_out);
        deflateEnd(&stream);
        if (result != Z_STREAM_END) {
            state.SkipWithError("deflate did not finish");
            return;
        }
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["compressed"] = static_cast<double>(size);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(store.ByteSizeLong()));
}
BENCHMARK(Gzip_Zlib)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
