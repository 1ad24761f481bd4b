#pragma once

// A render context for drawable tests that draws nothing and records what the drawables ask of it: the
// calls made on its shaders and the batches its 2D batcher draws.

#include "gr/StubContext.h"

#include <cstring>
#include <gr/DIPrimitive.h>
#include <gr/Primitive.h>
#include <gr/RenderBatcher.h>
#include <gr/Shader.h>
#include <gr/VertexFormat.h>
#include <math/float4.h>
#include <lang/Ptr.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace test {

/// A shader that stores its parameters and writes its bracket calls to a shared list.
class RecordingShader : public gr::Shader {
public:
    RecordingShader(std::string name, std::vector<std::string>& calls)
        : m_name(std::move(name)), m_calls(calls) {}

    Shader* clone() const override { return new RecordingShader(m_name, m_calls); }
    void setTechnique(const char*) override {}
    bool hasTechnique(const char*) const override { return true; }
    void setTexture(ParamType type, gr::BaseTexture* texture) override {
        setTexture(toString(type), texture);
    }
    void setTexture(const char* name, gr::BaseTexture* texture) override { m_textures[name] = texture; }
    void setMatrix(ParamType type, const math::float4x4& matrix) override {
        setMatrix(toString(type), matrix);
    }
    void setMatrix(const char* name, const math::float4x4& matrix) override { m_matrices[name] = matrix; }
    void setMatrixArray(ParamType, math::float4x4**, int) override {}
    void setVector(ParamType, const math::float4&) override {}
    void setVector(const char*, const math::float4&) override {}
    void setFloat(ParamType, float) override {}
    void setFloat(const char*, float) override {}
    gr::BaseTexture* getTexture(const char* name) const override {
        const auto found = m_textures.find(name);
        return found == m_textures.end() ? nullptr : found->second;
    }
    math::float4x4 getMatrix(const char* name) const override {
        const auto found = m_matrices.find(name);
        return found == m_matrices.end() ? math::float4x4(0.0f) : found->second;
    }
    math::float4 getVector(const char*) const override { return {}; }
    float getFloat(const char*) const override { return 0.0f; }
    int begin() override {
        m_calls.push_back("begin");
        return 1;
    }
    void beginPass(int pass) override { m_calls.push_back("beginPass " + std::to_string(pass)); }
    void endPass() override { m_calls.push_back("endPass"); }
    void end() override { m_calls.push_back("end"); }
    void setName(const std::string& name) override { m_name = name; }
    void setSort(SortType) override {}
    int priority() const override { return 0; }
    SortType sort() const override { return SORT_NONE; }
    bool enabled() const override { return true; }
    const std::string& name() const override { return m_name; }

private:
    std::string m_name;
    std::vector<std::string>& m_calls;
    std::map<std::string, gr::BaseTexture*> m_textures;
    std::map<std::string, math::float4x4> m_matrices;
};

/// A 2D batch as the batcher drew it: its triangles' vertices (positions, texture coordinates and colours,
/// channels 0 to 255), its shader and the texture set as "BASEMAP".
struct RecordedBatch {
    std::vector<math::float4> positions;
    std::vector<math::float4> texCoords;
    std::vector<math::float4> colors;
    gr::Shader* shader = nullptr;
    gr::BaseTexture* texture = nullptr;
};

/// A dynamic primitive that hands what it holds to `batches` when it renders, and draws nothing.
class RecordingPrimitive : public gr::DIPrimitive {
public:
    RecordingPrimitive(const gr::VertexFormat& format, int vertices, std::vector<RecordedBatch>& batches,
                       std::vector<std::string>& calls)
        : m_batches(batches), m_calls(calls) {
        setFormat(format, vertices, 0);
    }

    void setShader(gr::Shader* shader) override { m_shader = shader; }
    PrimType type() const override { return PRIM_TRIANGLES; }
    gr::Shader* shader() const override { return m_shader; }
    void render() override {
        const int count = vertexRangeEnd() - vertexRangeBegin();
        m_calls.push_back("draw " + std::to_string(count / 3));
        RecordedBatch batch;
        batch.shader = m_shader;
        batch.texture = m_shader->getTexture("BASEMAP");
        const auto read = [&](gr::VertexFormat::DataType type, std::vector<math::float4>& out) {
            if (vertexFormat().getDataFormat(type) != gr::VertexFormat::DF_NONE) {
                out.resize(static_cast<std::size_t>(count));
                getVertexData(type, vertexRangeBegin(), out.data(), count);
            }
        };
        read(gr::VertexFormat::DT_POSITION, batch.positions);
        read(gr::VertexFormat::DT_TEX0, batch.texCoords);
        read(gr::VertexFormat::DT_DIFFUSE, batch.colors);
        // Colours are kept as four bytes, which the GL reads unsigned and the read-back signed.
        for (math::float4& color : batch.colors) {
            for (float* channel : {&color.x, &color.y, &color.z, &color.w}) {
                *channel = *channel < 0 ? *channel + 256 : *channel;
            }
        }
        m_batches.push_back(std::move(batch));
    }

private:
    gr::Shader* m_shader = nullptr;
    std::vector<RecordedBatch>& m_batches;
    std::vector<std::string>& m_calls;
};

/// A stub context whose shaders record, and whose 2D batcher draws into `batches` through recording
/// primitives; the context's flush is recorded as "flush" and draws the pending batch.
class RecordingContext : public gr::test::StubContext {
public:
    gr::Shader* createShader(const std::string& name, int) override {
        shaders.push_back(name);
        return new RecordingShader(name, calls);
    }
    gr::Primitive* getDynamicPrimitive(gr::Primitive::PrimType, const gr::VertexFormat& format, int vertices,
                                       int) override {
        return new RecordingPrimitive(format, vertices, batches, calls);
    }
    void flush() override {
        calls.push_back("flush");
        batcher()->flush();
    }

    /// Draws the pending batch and hands over every batch drawn since the last call.
    std::vector<RecordedBatch> drawnBatches() {
        batcher()->flush();
        return std::move(batches);
    }

    std::vector<std::string> shaders;
    std::vector<RecordedBatch> batches;
};

} // namespace test
