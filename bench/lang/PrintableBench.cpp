// The sinks' escaping of whole records: the check that finds nothing to escape in a plain record, which
// every record pays, at three sizes, and the escaping of a record that needs it.

#include <benchmark/benchmark.h>
#include <lang/log/OutsideText.h>
#include <string>

namespace {

/// A plain record of `bytes` bytes with its line feed: words, a path and a number.
std::string plainRecord(std::size_t bytes) {
    std::string text = "[INFO] (AppController): ";
    while (text.size() + 1 < bytes)
        text += "Loaded data/sheets/pc/SPLASH_SCREEN_1.sheet.json in 12 ms; ";
    text.resize(bytes - 1);
    return text + "\n";
}

/// The check alone on a plain record.
void checkPlainRecord(benchmark::State& state) {
    const std::string record = plainRecord(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(lang::log::isPrintable(record));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record.size()));
}
BENCHMARK(checkPlainRecord)->Arg(40)->Arg(120)->Arg(1000);

/// A plain record with letters of other scripts, which the check walks character by character.
void checkAccentedRecord(benchmark::State& state) {
    std::string record;
    while (record.size() < static_cast<std::size_t>(state.range(0)))
        record += "Piste \xC3\xA9t\xC3\xA9 \xE2\x80\x94 ";
    for (auto _ : state)
        benchmark::DoNotOptimize(lang::log::isPrintable(record));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record.size()));
}
BENCHMARK(checkAccentedRecord)->Arg(40)->Arg(120)->Arg(1000);

/// A record whose middle holds a line break and an escape sequence: the copy with its escapes.
void escapeRecord(benchmark::State& state) {
    std::string record = plainRecord(static_cast<std::size_t>(state.range(0)));
    record.insert(record.size() / 2, "\n[ERROR]: forged\x1B[2J");
    for (auto _ : state) {
        std::string shown = lang::log::printable(record);
        benchmark::DoNotOptimize(shown);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record.size()));
}
BENCHMARK(escapeRecord)->Arg(40)->Arg(120)->Arg(1000);

} // namespace
