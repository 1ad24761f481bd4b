// The log's standard-output writer on plain records (nothing to escape) of a few typical sizes, with standard
// output sent to /dev/null while it runs: the cost a record pays at the sink.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <framework/StdoutLogger.h>
#include <iostream>
#include <lang/Log.h>
#include <lang/log/Event.h>
#include <string>
#include <unistd.h>

namespace {

/// Standard output goes to /dev/null while it lives, line-buffered as the logger sets it.
class QuietStdout {
public:
    QuietStdout() {
        std::cout.flush();
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int m_saved = -1;
};

/// A plain message of about `bytes` bytes, words and a number as the program's own records hold them.
std::string plainMessage(std::size_t bytes) {
    std::string text;
    while (text.size() < bytes)
        text += "Loaded data/sheets/pc/SPLASH_SCREEN_1.sheet.json in 12 ms; ";
    text.resize(bytes);
    return text;
}

/// A record of `bytes` bytes with a tag, as the writer gets it.
lang::log::Event plainRecord(std::size_t bytes) {
    lang::log::Event event;
    event.file = __FILE__;
    event.function = __func__;
    event.line = __LINE__;
    event.priority = lang::log::PRIORITY_INFO;
    event.tag = "AppController";
    event.message = plainMessage(bytes);
    return event;
}

/// One record handed straight to the writer: the sink alone, with its write of each line as the program runs.
void writeRecord(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const lang::log::Event event = plainRecord(bytes);
    const QuietStdout quiet;
    framework::StdoutLogger logger;
    for (auto _ : state)
        logger.onLogEvent(event);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(writeRecord)->Arg(40)->Arg(120)->Arg(1000);

/// The same with standard output fully buffered: the writer's own work, without a system call per record.
void writeRecordBuffered(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const lang::log::Event event = plainRecord(bytes);
    const QuietStdout quiet;
    framework::StdoutLogger logger;
    std::setvbuf(stdout, nullptr, _IOFBF, std::size_t{1} << 16);
    for (auto _ : state)
        logger.onLogEvent(event);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}
BENCHMARK(writeRecordBuffered)->Arg(40)->Arg(120)->Arg(1000);

/// One record through the whole log: rendering the message and handing it to the writer.
void logRecord(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const std::string message = plainMessage(bytes);
    const QuietStdout quiet;
    framework::StdoutLogger logger;
    for (auto _ : state)
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "%s", message.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(logRecord)->Arg(40)->Arg(120)->Arg(1000);

} // namespace
