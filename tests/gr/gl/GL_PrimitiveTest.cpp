/*
 * Checks how a primitive stores its vertices and indices and what it passes to GL when it is
 * drawn, from buffer objects and from client memory. Many tests swap entries of the GL function
 * table for functions that note their arguments and then call the real driver, so the drawing
 * still happens. Those functions are plain C callbacks without an object pointer, so they share
 * file-level variables with the guard classes that install them, and two guards of one class must
 * not live at once. The fixture supplies a white shader, and pixels are read from a 64 x 64 frame.
 */
#include "gr/gl/EffectGLTest.h"

#include <cstdint>
#include <gr/gles2/GL_State.h>
#include <string>
#include <vector>

using gltest::Bytes;
using gltest::CallCounter;
using gltest::colorPass;
using gr::ContextObject;
using gr::Primitive;
using gr::VertexFormat;
using gr::gles2::GL_Primitive;
using gr::gles2::GL_Shader;
using gr::gles2::GLFunction;
using Stats = gr::Context::Statistics;

namespace {

/// The arguments of the draw and attribute calls made while a DrawCallRecorder lives.
struct Calls {
    struct Draw {
        GLenum mode;
        int first; // drawArrays only
        int count;
        const void* indices; // drawElements only
    };
    struct Attribute {
        GLuint index;
        int size;
        GLenum type;
        bool normalized;
        int stride;
        const void* pointer;
    };
    std::vector<Draw> draws;
    std::vector<Attribute> attributes;
    std::vector<GLenum> uploads; // the target of each glBufferData
};

// File-level because a GL callback has no object to write to. It is emptied when a
// DrawCallRecorder starts, not when it ends.
Calls recorded;
// The real entries, held by the living DrawCallRecorder; null at other times, when the record
// functions must not be called.
const gr::gles2::GLTable::Entries* driver = nullptr;

void GL_APIENTRY recordDrawArrays(GLenum mode, GLint first, GLsizei count) {
    recorded.draws.push_back({mode, first, count, nullptr});
    // The call goes through the saved entries; going through the current table would lead back to
    // this function without end.
    driver->drawArrays(mode, first, count);
}

void GL_APIENTRY recordDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    // GL reads the pointer as a byte offset while an index buffer is bound, and as an address
    // otherwise, so it is kept raw and the test decides which to expect.
    recorded.draws.push_back({mode, 0, count, indices});
    driver->drawElements(mode, count, type, indices);
}

void GL_APIENTRY recordAttribute(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                 const void* pointer) {
    // A GLboolean is a number, so it is compared with GL_TRUE to store a plain bool.
    recorded.attributes.push_back({index, size, type, normalized == GL_TRUE, stride, pointer});
    driver->vertexAttribPointer(index, size, type, normalized, stride, pointer);
}

void GL_APIENTRY recordBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    // Only glBufferData is noted. Writing into existing storage with glBufferSubData leaves no
    // trace in this list.
    recorded.uploads.push_back(target);
    driver->bufferData(target, size, data, usage);
}

/// Records draws, attribute pointers and buffer uploads while it lives.
class DrawCallRecorder {
public:
    // m_guard is a member and so is built before this body runs, which means it holds the real
    // entries. driver has to be set before the table is changed, because the record functions use
    // it as soon as they are called.
    DrawCallRecorder() {
        recorded = Calls();
        driver = &m_guard.saved();
        gr::gles2::GLTable::Entries& entries = gr::gles2::gl().entries();
        entries.drawArrays = &recordDrawArrays;
        entries.drawElements = &recordDrawElements;
        entries.vertexAttribPointer = &recordAttribute;
        entries.bufferData = &recordBufferData;
    }
    // The body runs before m_guard is destroyed, so no GL call may come in between: the record
    // functions would find driver null.
    ~DrawCallRecorder() { driver = nullptr; }
    // driver points into this object's m_guard, so a copy would not own what the record functions
    // use.
    DrawCallRecorder(const DrawCallRecorder&) = delete;
    DrawCallRecorder& operator=(const DrawCallRecorder&) = delete;

private:
    gltest::EntriesGuard m_guard;
};

// Kept at file level because fakeGetString hands out pointers into these strings, which must
// outlive the call.
std::string versionAnswer;
std::string extensionAnswer;
const gr::gles2::GLTable::Entries* realDriver = nullptr;

// Only the version and the extension list are faked; other names still get the driver's own
// answer.
const GLubyte* GL_APIENTRY fakeGetString(GLenum name) {
    if (name == GL_VERSION)
        return reinterpret_cast<const GLubyte*>(versionAnswer.c_str());
    if (name == GL_EXTENSIONS)
        return reinterpret_cast<const GLubyte*>(extensionAnswer.c_str());
    return realDriver->getString(name);
}

/// Makes the driver answer another version and extension list while it lives.
class FakeDevice {
public:
    // The answers and realDriver are in place before the entry is replaced, so the first faked
    // query already finds them.
    FakeDevice(std::string version, std::string extensions) {
        versionAnswer = std::move(version);
        extensionAnswer = std::move(extensions);
        realDriver = &m_guard.saved();
        gr::gles2::gl().entries().getString = &fakeGetString;
    }
    ~FakeDevice() { realDriver = nullptr; }
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;

private:
    gltest::EntriesGuard m_guard;
};

// Names that reuseNames will hand out, in the order they are to be asked for.
std::vector<GLuint> reusedNames;

void GL_APIENTRY reuseNames(GLsizei count, GLuint* names) {
    for (GLsizei i = 0; i < count; ++i) {
        names[i] = reusedNames.front();
        reusedNames.erase(reusedNames.begin());
    }
}

class GL_PrimitiveTest : public gltest::EffectGLTest {
protected:
    void SetUp() override {
        EffectGLTest::SetUp();
        put("color.fx", "technique Default {" + colorPass("P") + "}");
        shader = load("color.fx");
        // White makes a drawn pixel easy to tell from the cleared frame.
        shader->setVector("COLOR", math::float4(1, 1, 1, 1));
    }

    /// A primitive of `vertices` positions spread over the frame and the indices 0, 1, 2, 3, ...
    lang::Ptr<GL_Primitive> make(Primitive::PrimType type, int vertices, int indices, int usage,
                                 VertexFormat format = positions()) {
        lang::Ptr<GL_Primitive> primitive =
            new GL_Primitive(&context, type, format, vertices, indices, usage);
        // The lock lasts until the function returns, and its release uploads what was written, so
        // a buffered primitive comes back ready to draw.
        ContextObject::Lock lock(primitive.get(), ContextObject::LOCK_WRITE);
        for (int v = 0; v < vertices; ++v) {
            // The positions repeat every four vertices: (-0.5, -0.5), (0.5, -0.5), (-0.5, 0.5),
            // (0.5, 0.5).
            const math::float4 position(float(v % 2) - 0.5f, float(v / 2 % 2) - 0.5f, 0.0f, 1.0f);
            primitive->setVertexPositions(v, &position, 1);
        }
        // Index i has the value i. If there are more indices than vertices, the last ones name no
        // vertex, so a draw has to keep to a range below the vertex count.
        for (int i = 0; i < indices; ++i)
            primitive->setIndices(i, &i, 1);
        return primitive;
    }

    static VertexFormat positions() {
        VertexFormat format;
        format.addPosition(VertexFormat::DF_FLOAT3);
        return format;
    }

    /// Draws `primitive` in pass 0 of `with` and answers the statistics it added.
    std::vector<int> renderCounting(GL_Primitive* primitive, GL_Shader* with = nullptr) {
        // This must be a copy: the context's own statistics change during the draw, and a
        // reference would make the differences below 0.
        const Stats before = context.statistics();
        draw(with ? with : shader.get(), primitive);
        const Stats& after = context.statistics();
        return {after[Stats::VERTICES] - before[Stats::VERTICES],
                after[Stats::TRIANGLES] - before[Stats::TRIANGLES],
                after[Stats::DRAW_CALLS] - before[Stats::DRAW_CALLS]};
    }

    lang::Ptr<GL_Shader> shader;
};

// The index range 6 to 12 gives 6 indices and 2 triangles, while the vertex statistic follows the
// vertex range, 10 - 2 = 8. Indices are 2 bytes wide, so the draw begins 6 * 2 = 12 bytes in.
TEST_F(GL_PrimitiveTest, AnIndexedRangeDrawsItsIndicesFromItsOffset) {
    for (int usage : {0, 4}) {
        SCOPED_TRACE(usage == 4 ? "client memory" : "buffers");
        lang::Ptr<GL_Primitive> primitive = make(Primitive::PRIM_TRIANGLES, 12, 18, usage);
        primitive->setIndexRangeBegin(6);
        primitive->setIndexRangeEnd(12);
        primitive->setVertexRangeBegin(2);
        primitive->setVertexRangeEnd(10);
        DrawCallRecorder recorder;
        EXPECT_EQ(renderCounting(primitive.get()), (std::vector<int>{8, 2, 1}));
        ASSERT_EQ(recorded.draws.size(), 1u);
        EXPECT_EQ(recorded.draws[0].mode, static_cast<GLenum>(GL_TRIANGLES));
        EXPECT_EQ(recorded.draws[0].count, 6);
        unsigned short* indices = nullptr;
        int stride = 0;
        primitive->getIndexDataPtr(&indices, &stride);
        // With buffers the pointer is the bare offset 12, so the base is null; in client memory it
        // is the address of the index array plus 12.
        const auto* base = usage == 4 ? reinterpret_cast<const unsigned char*>(indices) : nullptr;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(recorded.draws[0].indices),
                  reinterpret_cast<std::uintptr_t>(base) + 12u);
    }
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GL_PrimitiveTest, NonIndexedDrawsCountTrianglesByTopology) {
    struct Case {
        Primitive::PrimType type;
        int vertices;
        GLenum mode;
        int triangles;
    };
    // A triangle list counts a third of its vertices, rounded down: 10 / 3 = 3. The other types
    // count vertices less two, lines and points included, so 10 lines vertices give 8, and a
    // single point gives 0 rather than -1. A type outside the enumeration is drawn as points.
    const Case cases[] = {
        {Primitive::PRIM_TRIANGLESTRIP, 10, GL_TRIANGLE_STRIP, 8},
        {Primitive::PRIM_TRIANGLES, 10, GL_TRIANGLES, 3},
        {Primitive::PRIM_TRIANGLEFAN, 10, GL_TRIANGLE_FAN, 8},
        {Primitive::PRIM_LINES, 10, GL_LINES, 8},
        {Primitive::PRIM_LINESTRIP, 3, GL_LINE_STRIP, 1},
        {Primitive::PRIM_POINTS, 1, GL_POINTS, 0},
        {static_cast<Primitive::PrimType>(7), 4, GL_POINTS, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        lang::Ptr<GL_Primitive> primitive = make(c.type, c.vertices, 0, 0);
        DrawCallRecorder recorder;
        EXPECT_EQ(renderCounting(primitive.get()), (std::vector<int>{c.vertices, c.triangles, 1}));
        ASSERT_EQ(recorded.draws.size(), 1u);
        EXPECT_EQ(recorded.draws[0].mode, c.mode);
        EXPECT_EQ(recorded.draws[0].first, 0);
        EXPECT_EQ(recorded.draws[0].count, c.vertices);
    }
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GL_PrimitiveTest, StreamsFeedTheProgramsAttributes) {
    // The result depends on all four attributes. A linker may remove one that has no effect, and
    // it would then have no location to feed.
    put("all.vert",
        "attribute vec4 DT_POSITION;\n"
        "attribute vec4 DT_DIFFUSE;\n"
        "attribute vec2 DT_TEX0;\n"
        "attribute vec2 DT_TEX1;\n"
        "varying vec4 mixed;\n"
        "void main() { mixed = DT_DIFFUSE + vec4(DT_TEX0, DT_TEX1); gl_Position = DT_POSITION; }\n");
    put("all.frag", "precision mediump float;\nvarying vec4 mixed;\nvoid main() { gl_FragColor = mixed; }\n");
    put("all.fx", "technique T { pass P { VertexShader = all.vert; PixelShader = all.frag; } }");
    lang::Ptr<GL_Shader> all = load("all.fx");
    const gr::gles2::GL_Shader_Platform* program = all->getTechnique(0)->getPass(0)->program();

    VertexFormat format;
    format.addPosition(VertexFormat::DF_FLOAT3)
        .addDiffuse(VertexFormat::DF_BYTE4)
        .addTextureCoordinate(VertexFormat::DF_BYTE2)
        .addTextureCoordinate(VertexFormat::DF_SHORT3)
        .addTextureCoordinate(VertexFormat::DF_FLOAT2); // DT_TEX2: not used by the program
    struct Expected {
        VertexFormat::DataType type;
        int size;
        GLenum glType;
        bool normalized;
        int stride;
    };
    // Each stream is stored on its own and its stride is rounded up to 4 bytes: two bytes take 4
    // and three shorts take 8 instead of 6. Byte data is normalised, short data is not.
    const Expected expected[] = {
        {VertexFormat::DT_POSITION, 3, GL_FLOAT, false, 12},
        {VertexFormat::DT_DIFFUSE, 4, GL_UNSIGNED_BYTE, true, 4},
        {VertexFormat::DT_TEX0, 2, GL_BYTE, true, 4},
        {VertexFormat::DT_TEX1, 3, GL_SHORT, false, 8},
    };
    // Buffers feed the attributes from offset 0, but for a dynamic primitive with indices, which draws
    // from client memory.
    struct Case {
        int usage;
        int indices;
        bool clientMemory;
    };
    for (const Case& c : {Case{0, 0, false}, Case{4, 0, false}, Case{4, 3, true}}) {
        SCOPED_TRACE(testing::Message() << "usage " << c.usage << ", indices " << c.indices);
        lang::Ptr<GL_Primitive> primitive = make(Primitive::PRIM_TRIANGLES, 3, c.indices, c.usage, format);
        DrawCallRecorder recorder;
        CallCounter calls;
        draw(all.get(), primitive.get());
        // The format has five streams, but the one for DT_TEX2 has no attribute in the program and
        // must cause no call.
        ASSERT_EQ(recorded.attributes.size(), std::size(expected));
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            const Calls::Attribute& got = recorded.attributes[i];
            const Expected& want = expected[i];
            SCOPED_TRACE(VertexFormat::toString(want.type));
            EXPECT_EQ(static_cast<int>(got.index), program->attributeLocation(want.type));
            EXPECT_EQ(got.size, want.size);
            EXPECT_EQ(got.type, want.glType);
            EXPECT_EQ(got.normalized, want.normalized);
            EXPECT_EQ(got.stride, want.stride);
            unsigned char* data = nullptr;
            int stride = 0;
            // The pointer is asked for per stream, since in client memory each attribute has to
            // start at its own stream's data.
            primitive->getVertexDataPtr(want.type, &data, &stride);
            EXPECT_EQ(got.pointer, c.clientMemory ? static_cast<const void*>(data) : nullptr);
        }
        EXPECT_EQ(calls(GLFunction::enableVertexAttribArray), std::size(expected));
        // Each array enabled for the draw is disabled again; one left on would still be read by a
        // later draw with another format.
        EXPECT_EQ(calls(GLFunction::disableVertexAttribArray), std::size(expected));
    }
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GL_PrimitiveTest, UnlockUploadsWhatTheWriteLockCovered) {
    VertexFormat format = positions();
    format.addTextureCoordinate(VertexFormat::DF_FLOAT2);
    struct Case {
        const char* name;
        int usage;
        ContextObject::LockType lock;
        std::vector<GLenum> uploads;
    };
    // A write lock uploads the indices and then both vertex streams, position and texture
    // coordinate. LOCK_VERTICES_ONLY leaves out the indices, and a read lock uploads nothing. The
    // dynamic primitive has indices, so it lives in client memory and has no buffers to fill.
    const Case cases[] = {
        {"write", 0, ContextObject::LOCK_WRITE, {GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER, GL_ARRAY_BUFFER}},
        {"read and write",
         0,
         ContextObject::LOCK_READWRITE,
         {GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER, GL_ARRAY_BUFFER}},
        {"vertices only",
         0,
         ContextObject::LOCK_WRITE | ContextObject::LOCK_VERTICES_ONLY,
         {GL_ARRAY_BUFFER, GL_ARRAY_BUFFER}},
        {"read", 0, ContextObject::LOCK_READ, {}},
        {"dynamic", 4, ContextObject::LOCK_WRITE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lang::Ptr<GL_Primitive> primitive = make(Primitive::PRIM_TRIANGLES, 4, 6, c.usage, format);
        // make takes a write lock of its own, so recording begins after it and sees only the lock
        // below.
        DrawCallRecorder recorder;
        { ContextObject::Lock lock(primitive.get(), c.lock); }
        EXPECT_EQ(recorded.uploads, c.uploads);
    }
}

TEST_F(GL_PrimitiveTest, BufferNamesFollowTheUsageAndTheFormat) {
    VertexFormat format = positions();
    format.addDiffuse(VertexFormat::DF_BYTE4);
    CallCounter calls;
    lang::Ptr<GL_Primitive> buffered = make(Primitive::PRIM_TRIANGLES, 4, 6, 0, format);
    // One buffer for the indices and one for each of the two streams. Without indices only the
    // streams' two remain.
    EXPECT_EQ(calls(GLFunction::genBuffers), 3u);
    EXPECT_NE(buffered->indexBuffer(), 0u);
    EXPECT_NE(buffered->vertexBuffer(VertexFormat::DT_POSITION), 0u);
    EXPECT_NE(buffered->vertexBuffer(VertexFormat::DT_DIFFUSE), 0u);
    EXPECT_EQ(buffered->vertexBuffer(VertexFormat::DT_TEX0), 0u);
    EXPECT_EQ(buffered->vertexFormat().alignEach(), 4);

    calls.restart();
    lang::Ptr<GL_Primitive> unindexed = make(Primitive::PRIM_TRIANGLES, 4, 0, 0, format);
    EXPECT_EQ(calls(GLFunction::genBuffers), 2u);
    EXPECT_EQ(unindexed->indexBuffer(), 0u);

    calls.restart();
    lang::Ptr<GL_Primitive> dynamic = make(Primitive::PRIM_TRIANGLES, 4, 6, 4, format);
    // A dynamic primitive with indices draws from client memory and asks for no buffer names.
    EXPECT_EQ(calls(GLFunction::genBuffers), 0u);

    calls.restart();
    // The new format has positions only and no indices, so all three old buffers go and a single
    // one is made.
    buffered->setFormat(positions(), 8, 0);
    EXPECT_EQ(calls(GLFunction::deleteBuffers), 3u);
    EXPECT_EQ(calls(GLFunction::genBuffers), 1u);
    buffered = nullptr;
    // The counter has run on since the restart: 3 deletions from setFormat and 1 for the buffer
    // made there.
    EXPECT_EQ(calls(GLFunction::deleteBuffers), 4u);
}

TEST_F(GL_PrimitiveTest, ADynamicPrimitiveRefilledEachFrameRewritesItsBuffersInPlace) {
    // The 2D batcher's case: two triangles without indices, refilled and drawn frame after frame. Their
    // storage is made once; each draw writes its vertex range into it, so the driver allocates nothing.
    CallCounter calls;
    lang::Ptr<GL_Primitive> dynamic = make(Primitive::PRIM_TRIANGLES, 6, 0, gr::Context::USAGE_DYNAMIC);
    EXPECT_EQ(calls(GLFunction::genBuffers), 1u);
    // Counting began before make, so this covers both the creation and the write lock in which
    // make fills the vertices.
    EXPECT_EQ(calls(GLFunction::bufferData), 1u);
    EXPECT_NE(dynamic->vertexBuffer(VertexFormat::DT_POSITION), 0u);

    struct Frame {
        float half; // the half width of the square drawn
        Bytes corner; // the pixel near the frame's corner
    };
    // The square shrinks and grows again, so old vertices left in the buffer would show. At half
    // width 0.5 it covers only pixels 16 to 48 and the corner stays clear.
    const Frame frames[] = {
        {1.0f, {255, 255, 255, 255}},
        {0.5f, {0, 0, 0, 0}},
        {1.0f, {255, 255, 255, 255}},
    };
    calls.restart();
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.half);
        {
            ContextObject::Lock lock(dynamic.get(), ContextObject::LOCK_WRITE);
            // Two triangles share corners 1 and 2. A corner's lowest bit picks the side in x and
            // the next bit the side in y, so corner 1 lies at (half, -half).
            const int corners[6] = {0, 1, 2, 2, 1, 3};
            for (int v = 0; v < 6; ++v) {
                const int corner = corners[v];
                const math::float4 position(corner % 2 ? frame.half : -frame.half,
                                            corner / 2 ? frame.half : -frame.half, 0.0f, 1.0f);
                dynamic->setVertexPositions(v, &position, 1);
            }
            dynamic->setVertexRangeBegin(0);
            dynamic->setVertexRangeEnd(6);
        }
        // Without the clear, the corner drawn in the first frame would still be there in the
        // second.
        clearFrame();
        draw(shader.get(), dynamic.get());
        EXPECT_EQ(pixel(1, 62), frame.corner);
    }
    EXPECT_EQ(calls(GLFunction::bufferData), 0u);
    // One write per frame: the three frames refill the storage made before the restart.
    EXPECT_EQ(calls(GLFunction::bufferSubData), std::size(frames));
    EXPECT_EQ(calls(GLFunction::genBuffers), 0u);
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GL_PrimitiveTest, ADeviceWithoutBufferObjectsDrawsFromClientMemory) {
    // OpenGL ES 2.0 has buffer objects whatever its extension list says.
    EXPECT_TRUE(GL_Primitive::hasVertexBuffers());
    struct Case {
        const char* version;
        const char* extensions;
        bool buffers;
    };
    // Version 2.0 or later of OpenGL ES is enough by itself. Otherwise the extension must be
    // listed by its full name: in the last row the known name is only the start of a longer one
    // and does not count.
    const Case cases[] = {
        {"OpenGL ES 2.0 fake", "", true},
        {"OpenGL ES 3.2 fake", "", true},
        {"OpenGL ES-CM 1.1 fake", "GL_OES_mapbuffer", false},
        {"OpenGL ES-CM 1.1 fake", "GL_OES_vertex_buffer_object", true},
        {"2.1 fake", "GL_EXT_other GL_ARB_vertex_buffer_object", true},
        {"2.1 fake", "GL_ARB_vertex_buffer_object_extra", false},
    };
    lang::Ptr<gr::gles2::GL_Primitive> quad;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " / " + c.extensions);
        {
            // Support is decided while the quad is created, so the faked answers are needed only
            // inside this block. The draw after it uses the real strings.
            FakeDevice device(c.version, c.extensions);
            CallCounter calls;
            quad = frameQuad(0);
            EXPECT_EQ(gr::gles2::s_hasVBOsupport, c.buffers);
            // Usage 0 is asked for in every row; without buffer support the primitive turns it
            // into 4, which selects client memory. With support, the quad needs one buffer for
            // indices and one for positions.
            EXPECT_EQ(quad->usage(), c.buffers ? 0 : 4);
            EXPECT_EQ(calls(GLFunction::genBuffers), c.buffers ? 2u : 0u);
            EXPECT_EQ(calls(GLFunction::bufferData), c.buffers ? 2u : 0u);
        }
        clearFrame();
        draw(shader.get(), quad.get());
        EXPECT_EQ(pixel(5, 60), (Bytes{255, 255, 255, 255}));
        // Released here, so that the next row's faked device and counter do not see this quad's
        // deletions.
        quad = nullptr;
    }
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GL_PrimitiveTest, AFullFrameVertexColorQuadReadsBackItsColour) {
    useSourceBundle();
    lang::Ptr<GL_Shader> vertexColor = load("data/shaders/gles2/2d-vertexcolor.fx");
    // Both factors at 1 and matrices that leave the positions alone mean the vertex colour has to
    // arrive unchanged.
    vertexColor->setFloat("ALPHA_FACTOR", 1.0f);
    vertexColor->setFloat("COLOR_SATURATION", 1.0f);
    vertexColor->setMatrix(gr::Shader::WORLDTM, math::float4x4());
    vertexColor->setMatrix(gr::Shader::VIEWTM, math::float4x4());
    vertexColor->setMatrix(gr::Shader::PROJTM, math::float4x4());
    vertexColor->setMatrix(gr::Shader::TOTALTM, math::float4x4());
    for (int usage : {0, 4}) {
        SCOPED_TRACE(usage == 4 ? "client memory" : "buffers");
        // The colour is written as alpha, red, green, blue, so 0xFF3366CC reads back as the bytes
        // 33, 66, CC, FF.
        lang::Ptr<GL_Primitive> quad = frameQuad(usage, 0xFF3366CC);
        EXPECT_EQ(quad->usage(), usage);
        clearFrame();
        draw(vertexColor.get(), quad.get());
        const Bytes frame = host->readPixels();
        Bytes expected;
        for (int i = 0; i < 64 * 64; ++i)
            expected.insert(expected.end(), {0x33, 0x66, 0xCC, 0xFF});
        // No tolerance is given: all 64 * 64 pixels must match exactly, which also shows that the
        // quad leaves no gap at the frame's edge.
        EXPECT_EQ(gltest::maxDifference(frame, expected), 0) << gltest::hex(frame);
    }
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GL_PrimitiveTest, SortingShadersReorderTrianglesOnly) {
    put("sorted.fx", "sort = FrontToBack;\ntechnique Default {" + colorPass("P") + "}");
    lang::Ptr<GL_Shader> sorted = load("sorted.fx");
    sorted->setVector(gr::Shader::CAMERAP, math::float4(0, 0, 0, 1));
    // Setting the camera parameter on the shader must also reach the context; without the right
    // camera position the order checked below would mean nothing.
    ASSERT_EQ(context.sortCameraPosition(), math::float4(0, 0, 0, 1));

    // Triangle 0 lies at z 5, triangle 1 at z 1: nearer the camera.
    auto twoTriangles = [&](Primitive::PrimType type, int usage) {
        // make has already written the indices 0 to 5; only the positions are replaced, so three
        // vertices in a row form one triangle.
        lang::Ptr<GL_Primitive> primitive = make(type, 6, 6, usage);
        ContextObject::Lock lock(primitive.get(), ContextObject::LOCK_WRITE);
        for (int v = 0; v < 6; ++v) {
            const math::float4 position(float(v % 3) * 0.1f, float(v % 2) * 0.1f, v < 3 ? 5.0f : 1.0f, 1.0f);
            primitive->setVertexPositions(v, &position, 1);
        }
        return primitive;
    };
    struct Case {
        const char* name;
        Primitive::PrimType type;
        int usage;
        std::vector<int> indices;
        std::vector<GLenum> uploads;
    };
    // Front to back puts triangle 1 first, so its indices 3, 4, 5 move ahead of 0, 1, 2. With
    // buffers the new order is uploaded, and the vertex stream goes with it. Client memory needs
    // no upload, and lines keep their order because only triangles are sorted.
    const Case cases[] = {
        {"buffered triangles",
         Primitive::PRIM_TRIANGLES,
         0,
         {3, 4, 5, 0, 1, 2},
         {GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER}},
        {"dynamic triangles", Primitive::PRIM_TRIANGLES, 4, {3, 4, 5, 0, 1, 2}, {}},
        {"lines", Primitive::PRIM_LINES, 0, {0, 1, 2, 3, 4, 5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lang::Ptr<GL_Primitive> primitive = twoTriangles(c.type, c.usage);
        // Recording starts after the primitive is filled, so the uploads noted come from sorting
        // during the draw.
        DrawCallRecorder recorder;
        draw(sorted.get(), primitive.get());
        std::vector<int> indices(6);
        // The indices are read from the primitive after the draw: sorting rewrites its own index
        // data and not a temporary copy.
        primitive->getIndices(0, indices.data(), 6);
        EXPECT_EQ(indices, c.indices);
        EXPECT_EQ(recorded.uploads, c.uploads);
    }
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GL_PrimitiveTest, ABufferNameThatGlHandsOutAgainIsBoundAgain) {
    lang::Ptr<GL_Primitive> first = frameQuad(0);
    draw(shader.get(), first.get());
    // The names are taken while the primitive still exists, index buffer first, because reuseNames
    // gives them out in this order.
    reusedNames = {first->indexBuffer(), first->vertexBuffer(VertexFormat::DT_POSITION)};
    EXPECT_EQ(gr::gles2::GL_State::sm_current.arrayBuffer, reusedNames[1]);
    // GL drops the binding of a deleted buffer, so the cached state must drop it too. If it kept
    // the old name, a new buffer with that name would seem bound already, and the bind it needs
    // would be skipped.
    first = nullptr;
    EXPECT_EQ(gr::gles2::GL_State::sm_current.arrayBuffer, 0u) << "the cache forgets deleted buffers";
    EXPECT_EQ(gr::gles2::GL_State::sm_current.elementArrayBuffer, 0u);

    // A driver may hand the freed names out again at once.
    lang::Ptr<GL_Primitive> second;
    {
        // The fake name source is needed only while the buffers are created.
        gltest::EntriesGuard guard;
        gr::gles2::gl().entries().genBuffers = &reuseNames;
        second = frameQuad(0);
    }
    EXPECT_EQ(second->vertexBuffer(VertexFormat::DT_POSITION), reusedNames[1]);
    clearFrame();
    // The draw is the real proof: without a new bind it would have no vertex data and the centre
    // pixel would stay clear.
    draw(shader.get(), second.get());
    EXPECT_EQ(pixel(32, 32), (Bytes{255, 255, 255, 255}));
    EXPECT_EQ(glErrors(), 0);
}

TEST_F(GL_PrimitiveTest, DrawingWithoutAShaderIsRefused) {
    lang::Ptr<GL_Primitive> quad = frameQuad(0);
    CallCounter calls;
    // render is called directly, without the draw helper that supplies a shader. The refusal has
    // to come before GL is asked to draw, as the count below shows.
    EXPECT_EQ(support::messageOf<gr::GraphicsException>([&] { quad->render(); }), "Primitive has no shader");
    EXPECT_EQ(calls(GLFunction::drawElements), 0u);
}

} // namespace
