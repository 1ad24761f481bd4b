#pragma once
// Effects on the headless GL host: a fresh bundle folder per test for effect and GLSL files, a render
// context to build shaders with, and a full-frame quad to draw them on.

#include "gr/gl/GLTestSupport.h"
#include "gr/gl/TestGLContext.h"
#include "io/TestFiles.h"
#include "support/ExceptionMessage.h"

#include <cstdint>
#include <gr/ContextObject.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/GL_Primitive.h>
#include <gr/gles2/GL_Shader.h>
#include <io/DirectoryRoots.h>
#include <io/PathName.h>
#include <lang/Ptr.h>
#include <string>
#include <sys/stat.h>

namespace gltest {

/// A vertex shader that passes DT_POSITION through and a fragment shader that draws the uniform COLOR.
inline const char* const COLOR_VERT = "attribute vec4 DT_POSITION;\n"
                                      "void main() { gl_Position = DT_POSITION; }\n";
inline const char* const COLOR_FRAG = "precision mediump float;\n"
                                      "uniform vec4 COLOR;\n"
                                      "void main() { gl_FragColor = COLOR; }\n";

/// A pass drawing with color.vert and color.frag, with culling and the depth test off.
inline std::string colorPass(const std::string& name, const std::string& extra = "") {
    return "pass " + name +
           " { VertexShader = color.vert; PixelShader = color.frag; EnableCulling = FALSE; "
           "EnableDepthTest = FALSE; " +
           extra + "}\n";
}

class EffectGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        gr::gles2::GL_Shader_Platform::sm_currentPlatformShader = nullptr;
        io::detail::setBundlePath(m_folder.path() + "/");
        put("color.vert", COLOR_VERT);
        put("color.frag", COLOR_FRAG);
    }

    /// Writes `content` to the bundle file `name`, creating its folders.
    void put(const std::string& name, const std::string& content) {
        for (std::size_t slash = name.find('/'); slash != std::string::npos;
             slash = name.find('/', slash + 1))
            ::mkdir((m_folder / name.substr(0, slash)).c_str(), 0700);
        io::test::writeFile(m_folder / name, content);
    }

    /// Reads the bundle's real effects, data/shaders/gles2/, from the source tree.
    static void useSourceBundle() { io::detail::setBundlePath(ZELMAR_TEST_DATA_DIR "/../../"); }

    /// A shader read from the effect file `path`, named after its base name.
    lang::Ptr<gr::gles2::GL_Shader> load(const std::string& path) {
        return new gr::gles2::GL_Shader(&context, io::PathName(path).basename(), path, 0);
    }

    /// The message of the gr::GraphicsException that loading `path` throws.
    std::string loadError(const std::string& path) {
        return support::messageOf<gr::GraphicsException>([&] { load(path); });
    }

    /// A quad covering the whole frame: corners (-1, 1), (1, 1), (-1, -1), (1, -1) at z 0, drawn as the
    /// triangles 0-1-2 and 2-1-3, with the vertex colour `argb` when it is not 0.
    lang::Ptr<gr::gles2::GL_Primitive> frameQuad(int usage, std::uint32_t argb = 0) {
        gr::VertexFormat format;
        format.addPosition(gr::VertexFormat::DF_FLOAT3);
        if (argb)
            format.addDiffuse(gr::VertexFormat::DF_BYTE4);
        lang::Ptr<gr::gles2::GL_Primitive> quad =
            new gr::gles2::GL_Primitive(&context, gr::Primitive::PRIM_TRIANGLES, format, 4, 6, usage);
        {
            gr::ContextObject::Lock lock(quad.get(), gr::ContextObject::LOCK_WRITE);
            const math::float4 corners[] = {{-1, 1, 0, 1}, {1, 1, 0, 1}, {-1, -1, 0, 1}, {1, -1, 0, 1}};
            quad->setVertexPositions(0, corners, 4);
            if (argb) {
                const math::float4 color(float((argb >> 16) & 255), float((argb >> 8) & 255),
                                         float(argb & 255), float(argb >> 24));
                const math::float4 colors[] = {color, color, color, color};
                quad->setVertexDiffuseColors(0, colors, 4);
            }
            const int indices[] = {0, 1, 2, 2, 1, 3};
            quad->setIndices(0, indices, 6);
        }
        return quad;
    }

    /// Draws `primitive` with every pass of `shader`'s selected technique.
    static void draw(gr::Shader* shader, gr::Primitive* primitive) {
        primitive->setShader(shader);
        const int passes = shader->begin();
        for (int i = 0; i < passes; ++i) {
            shader->beginPass(i);
            primitive->render();
            shader->endPass();
        }
        shader->end();
    }

    /// The RGBA bytes of the frame's pixel (x, y), counted from the top-left corner.
    Bytes pixel(int x, int y) const {
        const Bytes frame = host->readPixels();
        const std::size_t at = (static_cast<std::size_t>(y) * host->width() + x) * 4;
        return Bytes(frame.begin() + at, frame.begin() + at + 4);
    }

    /// Clears the frame to transparent black.
    static void clearFrame() {
        gr::gles2::GL_State::clearColor(0, 0, 0, 0, false);
        gr::gles2::gl().clear(GL_COLOR_BUFFER_BIT);
    }

    io::test::TemporaryFolder m_folder;
    gr::test::TestGLContext context;
};

} // namespace gltest
