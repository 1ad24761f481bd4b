// util::JSON parse (loose, and strict as documents from outside are read) and compact write beside RapidJSON
// (Document::Parse with its default allocator, and its Writer) and nlohmann::json, on three generated
// documents: a scene file as the editor writes it, a numbers-heavy document (animation curves and vertex
// data) and a strings-heavy one (a table of localised texts); and the heap each library holds per JSON value
// on the scene: at its peak while parsing and once the parse is done.
//
// Parsing runs at three sizes of each document (64 KiB, 1 MiB and 8 MiB), every parser building its whole
// tree from the same text. RapidJSON parses twice: in its default mode, whose numbers may be off by a unit
// in the last place, and with kParseFullPrecisionFlag, which rounds every number correctly as util::JSON
// does. Writing and the heap figures use the 1 MiB documents.
//
// Parsing and freeing a large tree over and over lets glibc hand the freed heap back to the kernel after each
// round, so the next round pays page faults again; on a virtual machine they can outweigh the parse itself.
// Run the program as it ships, and again with freed memory kept for both peers alike:
//   build/bench/util_bench --benchmark_filter=JSON
//   GLIBC_TUNABLES=glibc.malloc.trim_threshold=2000000000 build/bench/util_bench --benchmark_filter=JSON

#include <algorithm>
#include <benchmark/benchmark.h>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <random>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <string>
#include <util/JSON.h>

namespace {

/// Live and peak heap bytes while counting is on (as the allocator rounds them: malloc_usable_size).
struct HeapCount {
    bool on = false;
    int64_t live = 0;
    int64_t peak = 0;
};
HeapCount heap;

void counted(void* block) {
    if (heap.on && block) {
        heap.live += static_cast<int64_t>(malloc_usable_size(block));
        heap.peak = std::max(heap.peak, heap.live);
    }
}

void uncounted(void* block) {
    if (heap.on && block)
        heap.live -= static_cast<int64_t>(malloc_usable_size(block));
}

} // namespace

// Kept out of line, so that the compiler does not pair the malloc and free inside with the news and deletes
// it sees.
[[gnu::noinline]] void* operator new(std::size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    counted(block);
    return block;
}

[[gnu::noinline]] void operator delete(void* block) noexcept {
    uncounted(block);
    std::free(block);
}

[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept {
    uncounted(block);
    std::free(block);
}

namespace {

/// RapidJSON's base allocator (the C library's), counted like operator new.
class CountingAllocator {
public:
    static const bool kNeedFree = true;
    void* Malloc(std::size_t size) {
        if (size == 0)
            return nullptr;
        void* block = std::malloc(size);
        counted(block);
        return block;
    }
    void* Realloc(void* original, std::size_t, std::size_t newSize) {
        uncounted(original);
        if (newSize == 0) {
            std::free(original);
            return nullptr;
        }
        void* block = std::realloc(original, newSize);
        counted(block);
        return block;
    }
    static void Free(void* block) {
        uncounted(block);
        std::free(block);
    }
};

/// RapidJSON's document with its allocator counted, for the heap figures only.
using CountedRapidDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<CountingAllocator>,
                               CountingAllocator>;

/// A scene file as the editor writes it: tab-indented, entities with a transform, components and children.
class SceneText {
public:
    std::string make(std::size_t targetBytes) {
        m_text = "{\n\t\"name\": \"Harbour circuit\",\n\t\"version\": 7,\n\t\"gravity\": [0, "
                 "-9.81],\n\t\"entities\": [";
        for (int id = 0; m_text.size() < targetBytes; ++id) {
            m_text += id == 0 ? "\n" : ",\n";
            entity(id, 2, 2);
        }
        m_text += "\n\t]\n}\n";
        return m_text;
    }

private:
    void line(int depth, const std::string& content) {
        m_text.append(static_cast<std::size_t>(depth), '\t');
        m_text += content;
    }

    std::string real(double low, double high) {
        char buffer[32];
        const double value = std::uniform_real_distribution<double>(low, high)(m_random);
        return std::string(
            buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3).ptr);
    }

    std::string integer(int low, int high) {
        return std::to_string(std::uniform_int_distribution<int>(low, high)(m_random));
    }

    void entity(int id, int depth, int childLevels) {
        const std::string d(static_cast<std::size_t>(depth), '\t');
        line(depth, "{\n");
        line(depth + 1, "\"id\": " + std::to_string(id) + ",\n");
        line(depth + 1, "\"name\": \"kart_" + std::to_string(id) + " \xC3\xA9t\xC3\xA9\",\n");
        line(depth + 1, "\"enabled\": true,\n");
        line(depth + 1, "\"transform\": {\"position\": [" + real(-2000, 2000) + ", " + real(-2000, 2000) +
                            "], \"rotation\": " + real(0, 6.283) + ", \"scale\": [1, 1]},\n");
        line(depth + 1, "\"components\": [\n");
        line(depth + 2, "{\"type\": \"Sprite\", \"data\": {\"sprite\": \"atlas/karts/kart_" + integer(0, 63) +
                            ".png\", \"color\": [1, " + real(0, 1) + ", " + real(0, 1) + ", 1], \"layer\": " +
                            integer(0, 9) + ", \"anchor\": \"middle\", \"visible\": true}},\n");
        line(depth + 2, "{\"type\": \"Collider\", \"data\": {\"shape\": \"box\", \"size\": [" + real(1, 64) +
                            ", " + real(1, 64) + "], \"sensor\": false, \"mask\": null}},\n");
        line(depth + 2, "{\"type\": \"Script\", \"data\": {\"source\": \"scripts/kart.lua\", \"params\": "
                        "{\"speed\": " +
                            real(0, 40) + ", \"label\": \"Lap \\\"" + integer(1, 9) +
                            "\\\"\\n\", \"seed\": " + std::to_string(m_random()) + "}}}\n");
        line(depth + 1, "],\n");
        line(depth + 1, "\"children\": [");
        if (childLevels > 0) {
            for (int child = 0; child < 2; ++child) {
                m_text += child == 0 ? "\n" : ",\n";
                entity(id * 10 + child, depth + 2, childLevels - 1);
            }
            m_text += "\n" + d + "\t";
        }
        m_text += "]\n";
        line(depth, "}");
    }

    std::string m_text;
    std::mt19937_64 m_random{20240611};
};

/// A numbers-heavy document: animation curves (times and values with three decimals), vertex data of
/// full-precision doubles, and tile maps of small integers.
std::string numbersText(std::size_t targetBytes) {
    std::mt19937_64 random(20240612);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> tile(0, 255);
    char buffer[32];
    const auto number = [&](double value, int decimals) {
        const auto written = decimals < 0 ? std::to_chars(buffer, buffer + sizeof buffer, value)
                                          : std::to_chars(buffer, buffer + sizeof buffer, value,
                                                          std::chars_format::fixed, decimals);
        return std::string(buffer, written.ptr);
    };
    std::string text = "{\"curves\":[";
    for (int curve = 0; text.size() < targetBytes / 3; ++curve) {
        text += curve == 0 ? "[" : ",[";
        for (int key = 0; key < 64; ++key) {
            text += key == 0 ? "" : ",";
            text += number(key * 0.125, 3) + "," + number(unit(random) * 100, 3);
        }
        text += "]";
    }
    text += "],\"vertices\":[";
    for (int vertex = 0; text.size() < targetBytes * 2 / 3; ++vertex) {
        text += vertex == 0 ? "" : ",";
        text += number(unit(random) * 1000, -1) + "," + number(unit(random), -1) + "," +
                number(unit(random) * 1e-3, -1);
    }
    text += "],\"tiles\":[";
    for (int row = 0; text.size() < targetBytes; ++row) {
        text += row == 0 ? "[" : ",[";
        for (int column = 0; column < 128; ++column)
            text += (column == 0 ? "" : ",") + std::to_string(tile(random));
        text += "]";
    }
    text += "]}";
    return text;
}

/// A strings-heavy document: a table of localised texts keyed by message names, as long as sentences, with
/// some non-ASCII letters and escapes.
std::string stringsText(std::size_t targetBytes) {
    static const char* const words[] = {"race",    "kart",   "lap",    "boost", "tr\xC3\xA8s",
                                        "vite",    "corner", "drift",  "coin",  "\xC3\xA9t\xC3\xA9",
                                        "garage",  "pilot",  "smooth", "track", "\\\"ready\\\"",
                                        "harbour", "night",  "\\n"};
    std::mt19937_64 random(20240613);
    std::uniform_int_distribution<std::size_t> word(0, sizeof words / sizeof *words - 1);
    std::uniform_int_distribution<int> length(3, 30);
    std::string text = "{\"language\":\"fr\",\"messages\":{";
    for (int id = 0; text.size() < targetBytes; ++id) {
        text += id == 0 ? "\"" : ",\"";
        text += "screen" + std::to_string(id % 97) + ".label" + std::to_string(id) + "\":\"";
        for (int n = length(random); n > 0; --n)
            text += std::string(words[word(random)]) + (n > 1 ? " " : "");
        text += "\"";
    }
    text += "}}";
    return text;
}

enum Document { SCENE, NUMBERS, STRINGS };

/// The sizes the documents are made at, in bytes (each document ends a little past its size).
constexpr int64_t SMALL = 64 << 10;
constexpr int64_t MEDIUM = 1 << 20;
constexpr int64_t LARGE = 8 << 20;
constexpr int SIZES = 3;

int sizeIndex(int64_t bytes) {
    return bytes == SMALL ? 0 : bytes == MEDIUM ? 1 : 2;
}

/// The document of the given kind and size (SMALL, MEDIUM or LARGE), made once.
const std::string& document(Document which, int64_t bytes = MEDIUM) {
    static std::string texts[3][SIZES];
    std::string& text = texts[which][sizeIndex(bytes)];
    if (text.empty()) {
        const auto size = static_cast<std::size_t>(bytes);
        text = which == SCENE     ? SceneText().make(size)
               : which == NUMBERS ? numbersText(size)
                                  : stringsText(size);
    }
    return text;
}

/// The number of JSON values in a document (keys are not values).
int64_t nodeCount(Document which, int64_t bytes = MEDIUM) {
    static int64_t counts[3][SIZES] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
    int64_t& count = counts[which][sizeIndex(bytes)];
    if (count < 0) {
        util::JSON value;
        value.parse(document(which, bytes));
        int64_t nodes = 0;
        const auto walk = [&nodes](const util::JSON& node, const auto& self) -> void {
            ++nodes;
            if (node.isArray()) {
                for (const util::JSON& element : node.getArray())
                    self(element, self);
            } else if (node.isObject()) {
                for (const auto& member : node.getObject())
                    self(member.second, self);
            }
        };
        walk(value, walk);
        count = nodes;
    }
    return count;
}

void reportThroughput(benchmark::State& state, Document which, int64_t bytes = MEDIUM) {
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document(which, bytes).size()));
    state.counters["nodes"] = static_cast<double>(nodeCount(which, bytes));
}

// --- Parse, at the size given as the benchmark's argument ---

void JSONParse_Zelmar(benchmark::State& state, Document which) {
    const std::string& text = document(which, state.range(0));
    for (auto _ : state) {
        util::JSON value;
        value.parse(text);
        benchmark::DoNotOptimize(value);
    }
    reportThroughput(state, which, state.range(0));
}

/// The strict reading that documents from outside take, through the same public path.
void JSONParse_ZelmarStrict(benchmark::State& state, Document which) {
    const std::string& text = document(which, state.range(0));
    for (auto _ : state) {
        util::JSON value;
        value.parseStrict(text);
        benchmark::DoNotOptimize(value);
    }
    reportThroughput(state, which, state.range(0));
}

void JSONParse_Nlohmann(benchmark::State& state, Document which) {
    const std::string& text = document(which, state.range(0));
    for (auto _ : state) {
        nlohmann::json value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    reportThroughput(state, which, state.range(0));
}

template <unsigned flags>
void parseRapidJSON(benchmark::State& state, Document which) {
    const std::string& text = document(which, state.range(0));
    for (auto _ : state) {
        rapidjson::Document value;
        value.Parse<flags>(text.c_str());
        if (value.HasParseError())
            state.SkipWithError("RapidJSON refused the document");
        benchmark::DoNotOptimize(value);
    }
    reportThroughput(state, which, state.range(0));
}

/// RapidJSON's default mode: fast, but a number may be a unit in the last place off.
void JSONParse_RapidJSON(benchmark::State& state, Document which) {
    parseRapidJSON<rapidjson::kParseDefaultFlags>(state, which);
}

/// RapidJSON rounding every number correctly, as util::JSON does.
void JSONParse_RapidJSONFullPrecision(benchmark::State& state, Document which) {
    parseRapidJSON<rapidjson::kParseFullPrecisionFlag>(state, which);
}

// --- Compact write of a parsed document ---

void JSONWrite_Zelmar(benchmark::State& state, Document which) {
    util::JSON value;
    value.parse(document(which));
    for (auto _ : state)
        benchmark::DoNotOptimize(value.toString(false));
    reportThroughput(state, which);
}

void JSONWrite_Nlohmann(benchmark::State& state, Document which) {
    const nlohmann::json value = nlohmann::json::parse(document(which));
    for (auto _ : state)
        benchmark::DoNotOptimize(value.dump());
    reportThroughput(state, which);
}

void JSONWrite_RapidJSON(benchmark::State& state, Document which) {
    rapidjson::Document value;
    value.Parse(document(which).c_str());
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        value.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    reportThroughput(state, which);
}

// --- Heap per value: peak while parsing, and held by the parsed value ---

template <class Parse>
void measureHeap(benchmark::State& state, Document which, Parse parse) {
    const double nodes = static_cast<double>(nodeCount(which));
    double peak = 0;
    double held = 0;
    for (auto _ : state) {
        heap = HeapCount{true, 0, 0};
        {
            auto value = parse(document(which));
            held = static_cast<double>(heap.live);
            benchmark::DoNotOptimize(value);
        }
        peak = static_cast<double>(heap.peak);
        heap.on = false;
    }
    state.counters["peak_B/node"] = peak / nodes;
    state.counters["held_B/node"] = held / nodes;
}

void JSONMemory_Zelmar(benchmark::State& state, Document which) {
    measureHeap(state, which, [](const std::string& text) {
        util::JSON value;
        value.parse(text);
        return value;
    });
}

void JSONMemory_Nlohmann(benchmark::State& state, Document which) {
    measureHeap(state, which, [](const std::string& text) { return nlohmann::json::parse(text); });
}

void JSONMemory_RapidJSON(benchmark::State& state, Document which) {
    measureHeap(state, which, [](const std::string& text) {
        auto value = std::make_unique<CountedRapidDocument>();
        value->Parse(text.c_str());
        return value;
    });
}

/// The three sizes of the parse benchmarks, in microseconds.
void threeSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(SMALL)->Arg(MEDIUM)->Arg(LARGE)->Unit(benchmark::kMicrosecond);
}

} // namespace

#define JSON_BENCHMARKS(name, which)                                                                         \
    BENCHMARK_CAPTURE(JSONParse_Zelmar, name, which)->Apply(threeSizes);                                     \
    BENCHMARK_CAPTURE(JSONParse_ZelmarStrict, name, which)->Apply(threeSizes);                               \
    BENCHMARK_CAPTURE(JSONParse_RapidJSON, name, which)->Apply(threeSizes);                                  \
    BENCHMARK_CAPTURE(JSONParse_RapidJSONFullPrecision, name, which)->Apply(threeSizes);                     \
    BENCHMARK_CAPTURE(JSONParse_Nlohmann, name, which)->Apply(threeSizes);                                   \
    BENCHMARK_CAPTURE(JSONWrite_Zelmar, name, which)->Unit(benchmark::kMillisecond);                         \
    BENCHMARK_CAPTURE(JSONWrite_RapidJSON, name, which)->Unit(benchmark::kMillisecond);                      \
    BENCHMARK_CAPTURE(JSONWrite_Nlohmann, name, which)->Unit(benchmark::kMillisecond);                       \
    BENCHMARK_CAPTURE(JSONMemory_Zelmar, name, which)->Iterations(3)->Unit(benchmark::kMillisecond);         \
    BENCHMARK_CAPTURE(JSONMemory_RapidJSON, name, which)->Iterations(3)->Unit(benchmark::kMillisecond);      \
    BENCHMARK_CAPTURE(JSONMemory_Nlohmann, name, which)->Iterations(3)->Unit(benchmark::kMillisecond)

JSON_BENCHMARKS(scene, SCENE);
JSON_BENCHMARKS(numbers, NUMBERS);
JSON_BENCHMARKS(strings, STRINGS);
