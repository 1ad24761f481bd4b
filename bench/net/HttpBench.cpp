// Loopback GETs through net::HttpRequest against the curl command line on the same server. Each
// benchmark reports the median and 99th-percentile latency of one request in microseconds (p50_us,
// p99_us); the curl runs also report curl's own transfer time (curl_p50_us, curl_p99_us), which leaves
// out the start of the process. A last benchmark times how fast a cancel ends a request left waiting.
#include "../../tests/net/LoopbackServer.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <net/HttpRequest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

constexpr int ITERATIONS = 500;

/// Serves "/bytes/<n>": n bytes of a type the server does not compress, so both clients get the same.
nettest::LoopbackServer& server() {
    static nettest::LoopbackServer* const instance = [] {
        auto* loopback = new nettest::LoopbackServer;
        loopback->server().Get(R"(/bytes/(\d+))",
                               [](const httplib::Request& request, httplib::Response& response) {
                                   response.set_content(std::string(std::stoul(request.matches[1]), 'z'),
                                                        "application/octet-stream");
                               });
        loopback->start();
        return loopback;
    }();
    return *instance;
}

std::string bytesUrl(const benchmark::State& state) {
    return server().url("/bytes/" + std::to_string(state.range(0)));
}

/// The value below which `fraction` of the samples lie.
double percentile(std::vector<double> samples, double fraction) {
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const size_t index = std::min(samples.size() - 1, static_cast<size_t>(fraction * samples.size()));
    return samples[index];
}

void reportLatency(benchmark::State& state, const std::vector<double>& micros, const std::string& prefix) {
    state.counters[prefix + "p50_us"] = percentile(micros, 0.50);
    state.counters[prefix + "p99_us"] = percentile(micros, 0.99);
}

double microsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void BM_HttpRequestGet(benchmark::State& state) {
    const std::string url = bytesUrl(state);
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
        request->setReplyLimit(static_cast<std::uint64_t>(state.range(0)));
        const net::HttpResponse response = request->get(url);
        micros.push_back(microsSince(start));
        if (response.body.size() != static_cast<size_t>(state.range(0)))
            state.SkipWithError("short body");
    }
    reportLatency(state, micros, "");
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HttpRequestGet)
    ->Arg(1 << 10)
    ->Arg(1 << 20)
    ->Iterations(ITERATIONS)
    ->Unit(benchmark::kMicrosecond);

/// Runs `curl` once for `url`, the body discarded; returns curl's own total time in seconds, or a
/// negative value when it fails.
double runCurl(const std::string& url) {
    std::vector<std::string> arguments = {"curl", "-s", "-o", "/dev/null", "-w", "%{time_total}", url};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int output[2];
    if (::pipe(output) != 0)
        return -1.0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "curl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    std::string text;
    char buffer[64];
    ssize_t count = 0;
    while ((count = ::read(output[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(count));
    ::close(output[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1.0;
    return text.empty() ? -1.0 : std::strtod(text.c_str(), nullptr);
}

void BM_CurlCommandGet(benchmark::State& state) {
    const std::string url = bytesUrl(state);
    std::vector<double> micros;
    std::vector<double> curlMicros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double seconds = runCurl(url);
        micros.push_back(microsSince(start));
        if (seconds < 0.0) {
            state.SkipWithError("the curl command failed");
            break;
        }
        curlMicros.push_back(seconds * 1e6);
    }
    reportLatency(state, micros, "");
    reportLatency(state, curlMicros, "curl_");
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CurlCommandGet)
    ->Arg(1 << 10)
    ->Arg(1 << 20)
    ->Iterations(ITERATIONS)
    ->Unit(benchmark::kMicrosecond);

/// How long a request that waits on a server which never answers takes to return once its cancel flag is
/// raised (the owner's shutdown waits that long for its worker): cancel_p50_us, cancel_p99_us.
void BM_HttpRequestCancelWhileWaiting(benchmark::State& state) {
    std::vector<double> micros;
    for (auto _ : state) {
        nettest::RawServer silent;
        silent.answerOnce(""); // takes the request and holds it unanswered
        std::atomic<bool> cancel{false};
        std::chrono::steady_clock::time_point raised;
        std::thread canceller([&] {
            silent.waitForRequests(1);
            raised = std::chrono::steady_clock::now();
            cancel = true;
        });
        lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
        request->setCancelFlag(&cancel);
        try {
            request->get(silent.url("/"));
            state.SkipWithError("the silent server answered");
        } catch (const std::exception&) {
        }
        canceller.join();
        micros.push_back(microsSince(raised));
    }
    reportLatency(state, micros, "cancel_");
}
BENCHMARK(BM_HttpRequestCancelWhileWaiting)->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace
