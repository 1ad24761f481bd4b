// GL calls per frame for textured quads drawn one by one, each with its pass state, program parameters,
// texture and vertex streams: once through the state cache and the program's uniform caches, once with
// every request sent to GL (the same calls and error checks the cached setters make when something
// changed). The counts come from the GL table; times are for reference only.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Shader_Platform.h>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/GL_Texture.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <lang/Ptr.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using gr::gles2::gl;
using gr::gles2::GL_Shader_Platform;
using gr::gles2::GL_State;
using gr::gles2::GL_Texture;

const char* const VERTEX = "attribute vec4 DT_POSITION;\n"
                           "attribute vec2 DT_TEX0;\n"
                           "uniform mat4 TOTALTM;\n"
                           "varying vec2 uv;\n"
                           "void main() { uv = DT_TEX0; gl_Position = TOTALTM * DT_POSITION; }\n";
const char* const FRAGMENT = "precision mediump float;\n"
                             "uniform sampler2D BASEMAP;\n"
                             "uniform float ALPHA_FACTOR;\n"
                             "varying vec2 uv;\n"
                             "void main() { gl_FragColor = texture2D(BASEMAP, uv) * ALPHA_FACTOR; }\n";

constexpr int SHEETS = 4;

// What a frame of quads needs: a program, four sprite sheets and one quad in a vertex buffer.
struct CallScene {
    // Declared first, so it is destroyed last: the members below hold GL objects that need the
    // host's context.
    std::unique_ptr<gr::gles2::HeadlessGLHost> host;
    lang::Ptr<GL_Shader_Platform> program;
    // A second link of the same program for the uncached frames: uniforms belong to the program object,
    // so the first one's caches stay true to what GL holds for it.
    lang::Ptr<GL_Shader_Platform> uncachedProgram;
    lang::Ptr<GL_Texture> sheets[SHEETS];
    GLuint quad = 0;
    GL_State pass;
    int positionLocation = -1;
    int uvLocation = -1;

    // Order matters: the environment variable must be set before the host is made, and every GL
    // object needs the host's context. The final 0 of setenv keeps a value the user has already
    // set.
    CallScene() {
        ::setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
        host = std::make_unique<gr::gles2::HeadlessGLHost>(256, 256);
        GL_State::frontFace(GL_CW);
        GL_State::enable(GL_DEPTH_TEST);
        GL_State().begin(true);

        program = link();
        uncachedProgram = link();
        // Both programs are drawn with these locations although only the first is asked; that
        // relies on the two links of identical sources assigning attributes alike.
        positionLocation = program->attributeLocation(gr::VertexFormat::DT_POSITION);
        uvLocation = program->attributeLocation(gr::VertexFormat::DT_TEX0);

        std::vector<unsigned char> pixels(64 * 64 * 4, 0xFF);
        for (auto& sheet : sheets) {
            sheet = new GL_Texture(nullptr, 64, 64, 0, img::SurfaceFormat::A8B8G8R8, 0);
            sheet->blt(0, 0, pixels.data(), 64 * 4, 0, 64, 64, img::SurfaceFormat::A8B8G8R8);
        }

        // Four strip vertices of x, y, z, u, v: five floats, 20 bytes each, with u at byte 12.
        // drawQuad repeats this stride and offset, so a change of layout must reach it too.
        const float vertices[] = {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1};
        gl().genBuffers(1, &quad);
        GL_State::bindBuffer(GL_ARRAY_BUFFER, quad);
        gl().bufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
        GL_State::bindBuffer(GL_ARRAY_BUFFER, 0);

        pass.cullingEnabled = false;
        pass.depthTestEnabled = false;
        pass.depthWriteEnabled = false;
        pass.blendingEnabled = true;
        pass.blendSource = GL_SRC_ALPHA;
        pass.blendDestination = GL_ONE_MINUS_SRC_ALPHA;
        pass.program = program->getProgramObject();
    }

    // The body runs before the members are destroyed, so the buffer, textures and programs are
    // released while host still keeps the context alive.
    ~CallScene() {
        gl().deleteBuffers(1, &quad);
        for (auto& sheet : sheets)
            sheet = nullptr;
        program = nullptr;
        uncachedProgram = nullptr;
    }

    static lang::Ptr<GL_Shader_Platform> link() {
        lang::Ptr<GL_Shader_Platform> linked = new GL_Shader_Platform;
        std::string vertex = VERTEX;
        std::string fragment = FRAGMENT;
        linked->setVertexShader(GL_Shader_Platform::compileVertexShader(
            std::vector<char>(vertex.c_str(), vertex.c_str() + vertex.size() + 1), "quad.vert"));
        linked->setPixelShader(GL_Shader_Platform::compilePixelShader(
            std::vector<char>(fragment.c_str(), fragment.c_str() + fragment.size() + 1), "quad.frag"));
        linked->createShaderProgram(linked->vertexShader(), linked->pixelShader());
        return linked;
    }

    // Scale sits in m[0] and m[5], translation in m[3] and m[7], so the matrix is row-major for
    // column vectors. Quad 1500 gets x = -1 + 0.002 * 500 = 0 and y = -1 + 0.0015 * 167 = -0.7495.
    // Neighbouring quads never share a matrix, so TOTALTM changes with every quad and a uniform
    // cache can't skip it.
    math::float4x4 placement(int quadIndex) const {
        math::float4x4 matrix;
        matrix.m[0] = matrix.m[5] = 0.05f;
        matrix.m[3] = -1.0f + 0.002f * static_cast<float>(quadIndex % 1000);
        matrix.m[7] = -1.0f + 0.0015f * static_cast<float>(quadIndex % 1333);
        return matrix;
    }

    // The vertex streams, which no cache covers.
    void drawQuad() {
        // The caller must have bound the quad buffer to GL_ARRAY_BUFFER: with a buffer bound, the
        // pointer arguments are byte offsets into it, 0 for the position and 12 for the uv.
        gl().enableVertexAttribArray(static_cast<GLuint>(positionLocation));
        gl().vertexAttribPointer(static_cast<GLuint>(positionLocation), 3, GL_FLOAT, GL_FALSE, 20, nullptr);
        gl().enableVertexAttribArray(static_cast<GLuint>(uvLocation));
        gl().vertexAttribPointer(static_cast<GLuint>(uvLocation), 2, GL_FLOAT, GL_FALSE, 20,
                                 reinterpret_cast<const void*>(12));
        gl().drawArrays(GL_TRIANGLE_STRIP, 0, 4);
        gl().disableVertexAttribArray(static_cast<GLuint>(positionLocation));
        gl().disableVertexAttribArray(static_cast<GLuint>(uvLocation));
    }

    // Quads in scene order, a quarter of them per sprite sheet.
    void frameCached(int quads) {
        for (int i = 0; i < quads; ++i) {
            pass.begin(false);
            program->begin();
            program->setFloat("ALPHA_FACTOR", 1.0f);
            program->setMatrix("TOTALTM", placement(i));
            // Integer division keeps the index in 0 to 3: of 100 quads, number 24 gives 96 / 100 =
            // 0, 25 gives 1 and 99 gives 396 / 100 = 3.
            program->setTexture("BASEMAP", sheets[i * SHEETS / quads].get(), 0);
            GL_State::bindBuffer(GL_ARRAY_BUFFER, quad);
            drawQuad();
            program->end();
        }
        // Waits for the GL, so that the drawing falls inside the timed frame; it adds one call to
        // each frame's count.
        gl().finish();
    }

    // The same requests, each sent and checked.
    void frameUncached(int quads) {
        gr::gles2::GLTable& api = gl();
        const GLint alphaFactor = uncachedProgram->uniformLocation("ALPHA_FACTOR");
        const GLint total = uncachedProgram->uniformLocation("TOTALTM");
        const GLint basemap = uncachedProgram->uniformLocation("BASEMAP");
        for (int i = 0; i < quads; ++i) {
            // Fifteen requests, each followed by getError, make 30 calls, and drawQuad adds 7
            // unchecked ones: 37 per quad, 22 without the checks. Adding or removing a call here
            // shifts the reported baseline.
            api.disable(GL_CULL_FACE);
            api.getError();
            api.cullFace(pass.cullFaceMode);
            api.getError();
            api.disable(GL_DEPTH_TEST);
            api.getError();
            api.depthMask(GL_FALSE);
            api.getError();
            api.depthFunc(pass.depthFunction);
            api.getError();
            api.enable(GL_BLEND);
            api.getError();
            api.blendFunc(pass.blendSource, pass.blendDestination);
            api.getError();
            api.useProgram(uncachedProgram->getProgramObject());
            api.getError();
            api.blendEquation(pass.blendEquationMode);
            api.getError();
            api.uniform1f(alphaFactor, 1.0f);
            api.getError();
            // OpenGL ES 2.0 accepts only GL_FALSE for the transpose argument, so the row-major
            // matrix is turned into columns here.
            math::float4x4 columns = placement(i).transpose();
            api.uniformMatrix4fv(total, 1, GL_FALSE, columns.m);
            api.getError();
            api.activeTexture(GL_TEXTURE0);
            api.getError();
            api.bindTexture(GL_TEXTURE_2D, sheets[i * SHEETS / quads]->textureName());
            api.getError();
            api.uniform1i(basemap, 0);
            api.getError();
            api.bindBuffer(GL_ARRAY_BUFFER, quad);
            api.getError();
            drawQuad();
        }
        api.finish();

        // Leave the mirror true to what was sent, for the runs that follow.
        GL_State& mirror = GL_State::sm_current;
        // The calls above bypassed GL_State, so its record is stale. Left so, a later
        // pass.begin(false) could find a value it believes already set and skip a call GL needs.
        mirror.cullingEnabled = pass.cullingEnabled;
        mirror.cullFaceMode = pass.cullFaceMode;
        mirror.depthTestEnabled = pass.depthTestEnabled;
        mirror.depthWriteEnabled = false;
        mirror.depthFunction = pass.depthFunction;
        mirror.blendingEnabled = true;
        mirror.blendEquationMode = pass.blendEquationMode;
        mirror.blendSource = pass.blendSource;
        mirror.blendDestination = pass.blendDestination;
        mirror.program = uncachedProgram->getProgramObject();
        // The same switches are recorded a second time by capability; both records must agree.
        mirror.enableFlags[GL_CULL_FACE] = false;
        mirror.enableFlags[GL_DEPTH_TEST] = false;
        mirror.enableFlags[GL_BLEND] = true;
        mirror.activeTextureUnit = GL_TEXTURE0;
        // The sheet of the last quad drawn, for 100 quads 99 * 4 / 100 = 3. quads must be above
        // zero, or this divides by zero.
        mirror.boundTextures[0] = sheets[(quads - 1) * SHEETS / quads]->textureName();
        mirror.arrayBuffer = quad;
    }
};

// Built on first use and shared by both benchmarks, which the library may call several times while
// it settles the iteration count: one context and one set of GL objects serve all runs, and each
// run starts from the state the last one left.
CallScene& scene() {
    static CallScene instance;
    return instance;
}

// calls and errorChecks are totals over the timed loop, so they are divided by the iteration
// count. With 100 quads and 3701 calls per frame, 1500 of them checks, the counters show 3701,
// 2201 and 37.01.
void reportCalls(benchmark::State& state, std::uint64_t calls, std::uint64_t errorChecks, int quads) {
    double frames = static_cast<double>(state.iterations());
    state.counters["gl_calls_per_frame"] = static_cast<double>(calls) / frames;
    state.counters["gl_calls_without_error_checks"] = static_cast<double>(calls - errorChecks) / frames;
    state.counters["gl_calls_per_quad"] = static_cast<double>(calls) / frames / quads;
    state.SetItemsProcessed(state.iterations() * quads);
}

void BM_TexturedQuadsStateCacheOn(benchmark::State& state) {
    const int quads = static_cast<int>(state.range(0));
    CallScene& s = scene();
    s.frameCached(quads); // settle the caches as a previous frame would
    // Read after the settling frame, so that its calls stay out of the difference.
    std::uint64_t before = gl().totalCalls();
    std::uint64_t checksBefore = gl().calls(gr::gles2::GLFunction::getError);
    for (auto _ : state)
        s.frameCached(quads);
    reportCalls(state, gl().totalCalls() - before, gl().calls(gr::gles2::GLFunction::getError) - checksBefore,
                quads);
}

// No settling frame is needed: each frame sends every request whatever the GL already holds.
void BM_TexturedQuadsStateCacheOff(benchmark::State& state) {
    const int quads = static_cast<int>(state.range(0));
    CallScene& s = scene();
    std::uint64_t before = gl().totalCalls();
    std::uint64_t checksBefore = gl().calls(gr::gles2::GLFunction::getError);
    for (auto _ : state)
        s.frameUncached(quads);
    reportCalls(state, gl().totalCalls() - before, gl().calls(gr::gles2::GLFunction::getError) - checksBefore,
                quads);
}

} // namespace

BENCHMARK(BM_TexturedQuadsStateCacheOn)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TexturedQuadsStateCacheOff)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
