// Vertex conversions and triangle sorts, each at three sizes so that growth can be read off.
#include <benchmark/benchmark.h>
#include <gr/DIPrimitive.h>
#include <gr/VertexFormat.h>
#include <vector>

namespace {

using gr::VertexFormat;

// The target is packed: its stride is the size of one dst element, while the source stride stays a
// full float4.
void copyConverted(benchmark::State& state, VertexFormat::DataFormat dst) {
    const int count = static_cast<int>(state.range(0));
    std::vector<math::float4> source(count);
    // x cycles through 0 to 254 while y grows with i; at the largest size y ends at 0.5 * 65535 =
    // 32767.5, still within the range of a half float.
    for (int i = 0; i < count; ++i)
        source[i] = {static_cast<float>(i % 255), 0.5f * static_cast<float>(i), -3.25f, 1.0f};
    std::vector<unsigned char> target(static_cast<std::size_t>(count) * VertexFormat::getDataSize(dst));
    for (auto _ : state) {
        VertexFormat::copyData(target.data(), VertexFormat::getDataSize(dst), dst, source.data(),
                               sizeof(math::float4), VertexFormat::DF_FLOAT4, count);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_CopyFloat4ToByte4(benchmark::State& state) {
    copyConverted(state, VertexFormat::DF_BYTE4);
}

void BM_CopyFloat4ToHalf4(benchmark::State& state) {
    copyConverted(state, VertexFormat::DF_HALF4);
}

void BM_CopyFloat4Unchanged(benchmark::State& state) {
    copyConverted(state, VertexFormat::DF_FLOAT4);
}

// A stand-alone primitive for sorting: it draws nothing, has no shader and reports a triangle
// list, so three indices make one triangle.
class SortedPrimitive : public gr::DIPrimitive {
public:
    void setShader(gr::Shader*) override {}
    void render() override {}
    PrimType type() const override { return PRIM_TRIANGLES; }
    gr::Shader* shader() const override { return nullptr; }
};

void BM_SortBackToFront(benchmark::State& state) {
    const int triangles = static_cast<int>(state.range(0));
    gr::VertexFormat format;
    format.addPosition(VertexFormat::DF_FLOAT3);
    lang::Ptr<SortedPrimitive> primitive = new SortedPrimitive;
    primitive->setFormat(format, 3 * triangles, 3 * triangles);
    std::vector<math::float4> positions(3 * triangles);
    std::vector<int> indices(3 * triangles);
    for (int i = 0; i < 3 * triangles; ++i) {
        // Scatters the corners: i = 1 gives 919 and i = 2 gives 838. With 3 * 16384 indices the
        // product stays below 390 million, within int.
        const auto f = static_cast<float>((i * 7919) % 1000);
        positions[i] = {f, -f, 0.25f * f, 1.0f};
        indices[i] = i;
    }
    primitive->setVertexPositions(0, positions.data(), 3 * triangles);
    gr::SortBuffer buffer;
    const math::float4x4 world;
    for (auto _ : state) {
        state.PauseTiming();
        // Restores the unsorted order outside the timing; otherwise every sort after the first
        // could meet indices already in order.
        primitive->setIndices(0, indices.data(), 3 * triangles);
        state.ResumeTiming();
        primitive->sortBackToFront({0, 0, -10}, world, nullptr, 0, buffer);
    }
    state.SetItemsProcessed(state.iterations() * triangles);
}

} // namespace

BENCHMARK(BM_CopyFloat4ToByte4)->Arg(1 << 10)->Arg(1 << 13)->Arg(1 << 16);
BENCHMARK(BM_CopyFloat4ToHalf4)->Arg(1 << 10)->Arg(1 << 13)->Arg(1 << 16);
BENCHMARK(BM_CopyFloat4Unchanged)->Arg(1 << 10)->Arg(1 << 13)->Arg(1 << 16);
// Each size is eight times the last. A sort growing as n log n would take 8 * 11 / 8 = 11 times as
// long from 256 to 2048 triangles.
BENCHMARK(BM_SortBackToFront)->Arg(1 << 8)->Arg(1 << 11)->Arg(1 << 14);
