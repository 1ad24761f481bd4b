#pragma once

// A render context for drawable tests that draws nothing and records what the drawables ask of it: the
// calls made on its shaders and the vertices handed to its device.

#include "gr/StubContext.h"

#include <cstring>
#include <ecs/Sprite.h>
#include <gr/Shader.h>
#include <gr/dev/Device.h>
#include <gr/dev/VertexFormat.h>
#include <lang/Ptr.h>
#include <map>
#include <stdexcept>
#include <string>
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

/// A device that keeps the sprite vertices of each draw; it throws instead when `fail` is set.
class RecordingDevice : public gr::dev::Device {
public:
    struct Draw {
        unsigned triangles;
        gr::dev::VertexFormat format;
        std::vector<ecs::Sprite::Vertex> vertices;
    };

    explicit RecordingDevice(std::vector<std::string>& calls) : m_calls(calls) {}

    void setShader(gr::Shader* shader) override { m_calls.push_back("setShader " + shader->name()); }
    void draw(Primitive, unsigned triangles, const gr::dev::VertexFormat& format, unsigned* vertexData,
              unsigned*) override {
        m_calls.push_back("draw " + std::to_string(triangles));
        if (fail) {
            throw std::runtime_error("device lost");
        }
        const auto* first = reinterpret_cast<const ecs::Sprite::Vertex*>(vertexData);
        draws.push_back({triangles, format, {first, first + triangles * 3}});
    }

    bool fail = false;
    std::vector<Draw> draws;

private:
    std::vector<std::string>& m_calls;
};

/// A stub context whose shaders and device record; "flush" is recorded too.
class RecordingContext : public gr::test::StubContext {
public:
    RecordingContext() : device(new RecordingDevice(calls)) { setDevice(device.get()); }

    gr::Shader* createShader(const std::string& name, int) override {
        shaders.push_back(name);
        return new RecordingShader(name, calls);
    }
    void flush() override { calls.push_back("flush"); }

    std::vector<std::string> shaders;
    lang::Ptr<RecordingDevice> device;
};

} // namespace test
