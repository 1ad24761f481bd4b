// Reading animation documents: ecs::animation::loadAnimationJSON of an already parsed document into a fresh
// interface, and the parse of the same text by util::JSON beside RapidJSON (Document::Parse with its
// default allocator, full-precision numbers as util::JSON reads them). Generated documents of about 50 KB,
// 500 KB and 5 MB: actions of two clips, each animating eight targets with a "CurveFloat2" translation, a
// "LinearFloat" alpha with generated tangents and a "DiscreteInt" frame. Bytes per second are reported, so
// that linear cost shows as an equal rate at every size.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ecs/animation/AnimationJSON.h>
#include <ecs/animation/Interface.h>
#include <map>
#include <random>
#include <rapidjson/document.h>
#include <string>
#include <util/JSON.h>

namespace {

/// An animation document of at least `bytes` bytes of text.
std::string animationText(std::size_t bytes) {
    std::mt19937 random(static_cast<unsigned>(bytes));
    std::uniform_real_distribution<float> value(-500.0f, 500.0f);
    char number[32];
    const auto put = [&](std::string& out, float v) {
        std::snprintf(number, sizeof number, "%.6g", static_cast<double>(v));
        out += number;
    };
    std::string text = R"({"version": "0.8", "actions": {)";
    for (int action = 0; text.size() < bytes; ++action) {
        text += (action ? ", " : "") + std::string("\"action") + std::to_string(action) + R"(": {"clips": {)";
        for (int clip = 0; clip < 2; ++clip) {
            text += (clip ? ", " : "") + std::string("\"clip") + std::to_string(clip) + R"(": {"targets": {)";
            for (int target = 0; target < 8; ++target) {
                text += (target ? ", " : "") + std::string("\"part") + std::to_string(target) + R"(": {)";
                text += R"("translation": {"type": "CurveFloat2", "after": "REPEAT", "keyframes": [)";
                for (int key = 0; key < 6; ++key) {
                    text += key ? ", [" : "[";
                    put(text, 0.25f * key);
                    text += ", [";
                    put(text, value(random));
                    text += ", ";
                    put(text, value(random));
                    text += "]]";
                }
                text += R"(]}, "alpha": {"type": "LinearFloat", "generateTangents": true, )"
                        R"("keyframes": [[0, 0], [0.5, 1], [1.25, 0]]}, )";
                text += R"("frame": {"type": "DiscreteInt", )"
                        R"("keyframes": [[0, 1], [0.1, 2], [0.2, 3], [0.3, 4]]}})";
            }
            text += "}}";
        }
        text += "}}";
    }
    return text + "}}";
}

const std::string& documentText(std::size_t bytes) {
    static std::map<std::size_t, std::string> texts;
    std::string& text = texts[bytes];
    if (text.empty())
        text = animationText(bytes);
    return text;
}

void BM_AnimationLoad(benchmark::State& state) {
    const std::string& text = documentText(static_cast<std::size_t>(state.range(0)));
    util::JSON document;
    document.parse(text);
    for (auto _ : state) {
        ecs::animation::Interface animations;
        if (!ecs::animation::loadAnimationJSON(&animations, document)) {
            state.SkipWithError("the document did not load");
            return;
        }
        benchmark::DoNotOptimize(animations.actions().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_AnimationParseUtilJSON(benchmark::State& state) {
    const std::string& text = documentText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        util::JSON document;
        document.parse(text);
        benchmark::DoNotOptimize(document.isObject());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_AnimationParseRapidJSONPeer(benchmark::State& state) {
    const std::string& text = documentText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse<rapidjson::kParseFullPrecisionFlag>(text.c_str(), text.size());
        if (document.HasParseError()) {
            state.SkipWithError("RapidJSON refused the document");
            return;
        }
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_AnimationLoad)->Arg(50000)->Arg(500000)->Arg(5000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimationParseUtilJSON)->Arg(50000)->Arg(500000)->Arg(5000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimationParseRapidJSONPeer)
    ->Arg(50000)
    ->Arg(500000)
    ->Arg(5000000)
    ->Unit(benchmark::kMillisecond);

} // namespace
