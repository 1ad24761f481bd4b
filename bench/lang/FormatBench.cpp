/*
 * Times the building of short messages with lang::Format against std::snprintf into a stack buffer
 * that is then copied to a std::string. The two text benchmarks share one path and the two number
 * benchmarks use the same double, and both sides end with an owned string, so their times compare
 * directly. The last benchmark keeps one Format and times rendering alone.
 */
#include <benchmark/benchmark.h>
#include <cstdio>
#include <lang/Format.h>
#include <string>

namespace {

const std::string path = "data/textures/kart_wheel.png";

// Building and rendering a typical error message, as an exception does.
void formatText(benchmark::State& state) {
    for (auto _ : state) {
        std::string text = lang::Format("Failed to open \"{0}\"", path).format();
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(formatText);

void snprintfText(benchmark::State& state) {
    for (auto _ : state) {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "Failed to open \"%s\"", path.c_str());
        std::string text(buffer);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(snprintfText);

void formatNumber(benchmark::State& state) {
    double line = 1234;
    for (auto _ : state) {
        // Makes the compiler treat the number as unknown on each pass, so the message cannot be
        // worked out once.
        benchmark::DoNotOptimize(line);
        std::string text = lang::Format("Parse error at line {0}", line).format();
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(formatNumber);

void snprintfNumber(benchmark::State& state) {
    double line = 1234;
    for (auto _ : state) {
        benchmark::DoNotOptimize(line);
        char buffer[512];
        // %g drops trailing zeros, so 1234.0 prints as 1234.
        std::snprintf(buffer, sizeof buffer, "Parse error at line %g", line);
        std::string text(buffer);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(snprintfNumber);

// Rendering alone, into a caller buffer, with the Format built once.
void formatIntoBuffer(benchmark::State& state) {
    const lang::Format message("Failed to open \"{0}\"", path);
    for (auto _ : state) {
        char buffer[512];
        benchmark::DoNotOptimize(message.format(buffer, sizeof buffer));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(formatIntoBuffer);

} // namespace
