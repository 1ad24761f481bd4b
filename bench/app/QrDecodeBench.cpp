// Decode time per 640 x 480 frame: the plain try, the two-attempt path, and the library's own
// try-harder mode on the same frames. Each reports how many of the frames it decoded.

#include "Components/QrDecoder.h"
#include "app/QrTestImages.h"

#include <ZXing/ReadBarcode.h>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Each benchmark wraps one decoder as a callable from a writable frame to its text, and run()
// passes it the whole shared set once per iteration, so the time shown covers ten frames. A frame
// counts as found only when its text equals TEXT; the blank one carries no code, which leaves nine
// to find.
const std::string TEXT = "KART-0042";

/// Clear codes of several sizes, dim low-contrast ones, and blank frames.
const std::vector<std::vector<unsigned char>>& frames() {
    // Built on the first call, which run() makes before its timed loop, so drawing the codes is
    // not measured.
    static const std::vector<std::vector<unsigned char>> set = [] {
        std::vector<std::vector<unsigned char>> all;
        const int side = qrtest::codeSide(TEXT);
        for (int scale : {2, 4, 8}) {
            // The offsets centre the code: one 200 pixels wide starts at x = 220, y = 140. At
            // scale 8 a side above 60 would outgrow the 480 rows and make y negative.
            const int s = side * scale;
            all.push_back(qrtest::frameWithCode(TEXT, 640, 480, (640 - s) / 2, (480 - s) / 2, scale));
            all.push_back(
                qrtest::frameWithCode(TEXT, 640, 480, (640 - s) / 2, (480 - s) / 2, scale, 20, 40, 40));
            all.push_back(
                qrtest::frameWithCode(TEXT, 640, 480, (640 - s) / 2, (480 - s) / 2, scale, 30, 50, 50));
        }
        all.emplace_back(640 * 480, 128);
        return all;
    }();
    return set;
}

template <class Decode>
void run(benchmark::State& state, Decode decode) {
    const auto& set = frames();
    std::vector<unsigned char> copy;
    int found = 0;
    for (auto _ : state) {
        // Reset per pass, so the counter holds one pass's result, not a sum over iterations.
        found = 0;
        for (const auto& frame : set) {
            // The callables take a writable buffer; the copy keeps the shared set unchanged for
            // later passes and benchmarks.
            copy = frame;
            found += decode(copy) == TEXT ? 1 : 0;
        }
    }
    state.counters["found"] = found;
    state.counters["frames"] = static_cast<double>(set.size());
    state.SetItemsProcessed(state.iterations() * static_cast<long>(set.size()));
}

void FirstAttempt(benchmark::State& state) {
    QrDecoder decoder;
    run(state,
        [&](std::vector<unsigned char>& f) { return decoder.recognizeFrame(f.data(), f.size(), 640, 480); });
}
BENCHMARK(FirstAttempt)->Unit(benchmark::kMillisecond);

void TwoAttempts(benchmark::State& state) {
    QrDecoder decoder;
    run(state,
        [&](std::vector<unsigned char>& f) { return decoder.processFrame(f.data(), f.size(), 640, 480); });
}
BENCHMARK(TwoAttempts)->Unit(benchmark::kMillisecond);

void LibraryTryHarder(benchmark::State& state) {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    run(state, [&](std::vector<unsigned char>& f) {
        const ZXing::Result result = ZXing::ReadBarcode({f.data(), 640, 480, ZXing::ImageFormat::Lum}, hints);
        return result.isValid() ? result.text() : std::string();
    });
}
BENCHMARK(LibraryTryHarder)->Unit(benchmark::kMillisecond);

} // namespace
