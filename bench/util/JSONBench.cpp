// util::JSON parse and compact write beside nlohmann::json and RapidJSON, on the same generated scene file
// of about 5 MB, and the heap each library holds per JSON value: at its peak while parsing (scratch copy
// and arena included) and once the parse is done.
//
// Parsing and freeing a large tree over and over lets glibc hand the freed heap back to the kernel after each
// round (for trees whose blocks are too large for its fast bins, such as util::JSON's), so the next round
// pays page faults again; on a virtual machine they can outweigh the parse itself. To time the parsers alone:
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

// Kept out of line, so that the compiler does not pair the malloc inside with the deletes it sees.
[[gnu::noinline]] void* operator new(std::size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    counted(block);
    return block;
}

void operator delete(void* block) noexcept {
    uncounted(block);
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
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

using RapidDocument =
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

const std::string& scene() {
    static const std::string text = SceneText().make(5 << 20);
    return text;
}

/// The number of JSON values in the scene (keys are not values).
int64_t nodeCount() {
    static const int64_t count = [] {
        util::JSON value;
        value.parse(scene());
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
        return nodes;
    }();
    return count;
}

void reportThroughput(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(scene().size()));
    state.counters["nodes"] = static_cast<double>(nodeCount());
}

// --- Parse ---

void JSONParse_Zelmar(benchmark::State& state) {
    const std::string& text = scene();
    for (auto _ : state) {
        util::JSON value;
        value.parse(text);
        benchmark::DoNotOptimize(value);
    }
    reportThroughput(state);
}

void JSONParse_Nlohmann(benchmark::State& state) {
    const std::string& text = scene();
    for (auto _ : state) {
        nlohmann::json value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    reportThroughput(state);
}

void JSONParse_RapidJSON(benchmark::State& state) {
    const std::string& text = scene();
    for (auto _ : state) {
        RapidDocument value;
        value.Parse(text.c_str());
        if (value.HasParseError())
            state.SkipWithError("RapidJSON refused the scene");
        benchmark::DoNotOptimize(value);
    }
    reportThroughput(state);
}

// --- Compact write of the parsed scene ---

void JSONWrite_Zelmar(benchmark::State& state) {
    util::JSON value;
    value.parse(scene());
    for (auto _ : state)
        benchmark::DoNotOptimize(value.toString(false));
    reportThroughput(state);
}

void JSONWrite_Nlohmann(benchmark::State& state) {
    const nlohmann::json value = nlohmann::json::parse(scene());
    for (auto _ : state)
        benchmark::DoNotOptimize(value.dump());
    reportThroughput(state);
}

void JSONWrite_RapidJSON(benchmark::State& state) {
    RapidDocument value;
    value.Parse(scene().c_str());
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        value.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    reportThroughput(state);
}

// --- Heap per value: peak while parsing, and held by the parsed value ---

template <class Parse>
void measureHeap(benchmark::State& state, Parse parse) {
    const double nodes = static_cast<double>(nodeCount());
    double peak = 0;
    double held = 0;
    for (auto _ : state) {
        heap = HeapCount{true, 0, 0};
        {
            auto value = parse();
            held = static_cast<double>(heap.live);
            benchmark::DoNotOptimize(value);
        }
        peak = static_cast<double>(heap.peak);
        heap.on = false;
    }
    state.counters["peak_B/node"] = peak / nodes;
    state.counters["held_B/node"] = held / nodes;
}

void JSONMemory_Zelmar(benchmark::State& state) {
    measureHeap(state, [] {
        util::JSON value;
        value.parse(scene());
        return value;
    });
}

void JSONMemory_Nlohmann(benchmark::State& state) {
    measureHeap(state, [] { return nlohmann::json::parse(scene()); });
}

void JSONMemory_RapidJSON(benchmark::State& state) {
    measureHeap(state, [] {
        auto value = std::make_unique<RapidDocument>();
        value->Parse(scene().c_str());
        return value;
    });
}

} // namespace

BENCHMARK(JSONParse_Zelmar)->Unit(benchmark::kMillisecond);
BENCHMARK(JSONParse_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(JSONParse_RapidJSON)->Unit(benchmark::kMillisecond);
BENCHMARK(JSONWrite_Zelmar)->Unit(benchmark::kMillisecond);
BENCHMARK(JSONWrite_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(JSONWrite_RapidJSON)->Unit(benchmark::kMillisecond);
BENCHMARK(JSONMemory_Zelmar)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(JSONMemory_Nlohmann)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(JSONMemory_RapidJSON)->Iterations(3)->Unit(benchmark::kMillisecond);
