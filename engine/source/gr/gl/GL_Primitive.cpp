/*
 * Draws vertex and index data through OpenGL ES from one of three kinds of storage. Static
 * primitives are copied into buffer objects by unlock(), unindexed dynamic ones refill the drawn
 * range of a buffer at draw time, and indexed dynamic ones, or those on a platform without buffer
 * support, hand GL client memory. allocate() and render() must agree on that choice, so both rely
 * on streamed(). render() sorts the triangles if the shader asks for it, then feeds the attributes
 * known to the current GL_Shader_Platform, so a shader pass must have begun.
 */
#include "gr/gl/GLError.h"

#include <cstdint>
#include <cstring>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLExtensions.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/GL_Primitive.h>
#include <gr/gles2/GL_Shader_Platform.h>
#include <gr/gles2/GL_State.h>
#include <lang/Format.h>

namespace gr::gles2 {

// Shared by the primitives and refreshed by each constructor; until the first one runs it reads as
// no support.
bool s_hasVBOsupport = false;

namespace {

GLenum modeOf(Primitive::PrimType type) {
    switch (type) {
    case Primitive::PRIM_LINES:
        return GL_LINES;
    case Primitive::PRIM_LINESTRIP:
        return GL_LINE_STRIP;
    case Primitive::PRIM_TRIANGLES:
        return GL_TRIANGLES;
    case Primitive::PRIM_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case Primitive::PRIM_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    default:
        return GL_POINTS;
    }
}

/// The attribute type of a stream, from the size of one component.
GLenum attributeTypeOf(VertexFormat::DataType type, VertexFormat::DataFormat format) {
    const int dim = VertexFormat::getDataDim(format);
    // 4 bytes in 4 components give 1, a byte type; 12 bytes in 3 components give 4, GL_FLOAT. A
    // format without components takes 0 instead of dividing by zero and ends as GL_INVALID_ENUM.
    switch (dim > 0 ? VertexFormat::getDataSize(format) / dim : 0) {
    case 4:
        return GL_FLOAT;
    case 2:
        return GL_SHORT;
    case 1:
        return type == VertexFormat::DT_DIFFUSE ? GL_UNSIGNED_BYTE : GL_BYTE;
    default:
        return GL_INVALID_ENUM;
    }
}

/// Whether GL_VERSION names OpenGL ES 2 or later ("OpenGL ES 2.0 ...", "OpenGL ES 3.2 Mesa ...").
bool isES2OrLater() {
    const GLubyte* version = gl().getString(GL_VERSION);
    ZELMAR_GL_CHECK();
    if (!version)
        return false;
    static const char prefix[] = "OpenGL ES ";
    const char* text = reinterpret_cast<const char*>(version);
    // sizeof counts the terminating zero, hence the minus one: 10 characters are compared and the
    // next one is the major version. "OpenGL ES-CM 1.1" differs at the hyphen and is refused.
    if (std::strncmp(text, prefix, sizeof prefix - 1) != 0)
        return false;
    const char major = text[sizeof prefix - 1];
    return major >= '2' && major <= '9';
}

} // namespace

bool GL_Primitive::hasVertexBuffers() {
    // Buffers are core in ES 2, so such a driver need not list either extension and the version
    // has to be asked as well.
    return isExtensionSupported("GL_ARB_vertex_buffer_object") ||
           isExtensionSupported("GL_OES_vertex_buffer_object") || isES2OrLater();
}

GL_Context* GL_Primitive::glContext() const {
    // The cast holds because the constructor accepts no other kind of context.
    return static_cast<GL_Context*>(context());
}

GL_Primitive::GL_Primitive(GL_Context* context, PrimType type, const VertexFormat& format, int vertexCount,
                           int indexCount, int usage)
    : m_type(type), m_usage(usage) {
    bindContext(context);
    s_hasVBOsupport = hasVertexBuffers();
    // Dynamic usage without buffer support makes streamed() false, which sends allocate() and
    // render() down the client memory path. The usage has to be settled before the format is set,
    // since storage depends on it.
    if (!s_hasVBOsupport)
        m_usage = Context::USAGE_DYNAMIC;
    VertexFormat aligned = format;
    aligned.setAlignEach(4);
    setFormat(aligned, vertexCount, indexCount);
}

GL_Primitive::~GL_Primitive() {
    GL_Primitive::deallocate();
}

GLuint GL_Primitive::vertexBuffer(VertexFormat::DataType type) const {
    // A type outside the table gives 0, the name GL reserves for no buffer.
    return type >= 0 && type < VertexFormat::DT_SIZE ? m_vertexBuffers[type] : 0;
}

void GL_Primitive::setShader(Shader* shader) {
    m_shader = shader;
}

bool GL_Primitive::streamed() const {
    // Indexed dynamic primitives are excluded and draw from client memory. The answer depends on
    // indices(), so it holds only once the counts are in place.
    return m_usage == Context::USAGE_DYNAMIC && s_hasVBOsupport && indices() == 0;
}

void GL_Primitive::allocate(const VertexFormat& format, int vertexCount, int indexCount) {
    // The base class goes first because streamed() and the buffer sizes below read indices() and
    // vertices().
    DIPrimitive::allocate(format, vertexCount, indexCount);
    if (m_usage == Context::USAGE_DYNAMIC && !streamed())
        return;
    GLTable& api = gl();
    if (indices() > 0) {
        api.genBuffers(1, &m_indexBuffer);
        ZELMAR_GL_CHECK();
    }
    for (int type = 0; type < VertexFormat::DT_SIZE; ++type) {
        if (format.getDataFormat(static_cast<VertexFormat::DataType>(type)) == VertexFormat::DF_NONE)
            continue;
        // For a static primitive this only reserves a name; upload() gives it storage and
        // contents.
        api.genBuffers(1, &m_vertexBuffers[type]);
        ZELMAR_GL_CHECK();
        if (streamed()) {
            // Storage for the whole capacity, made once: each draw overwrites its range in place, so the
            // driver allocates nothing per draw.
            unsigned char* data = nullptr;
            int stride = 0;
            // Called for the stride alone, which gives the capacity in bytes: a stride of 24 and
            // 100 vertices make 2400.
            getVertexDataPtr(static_cast<VertexFormat::DataType>(type), &data, &stride);
            GL_State::bindBuffer(GL_ARRAY_BUFFER, m_vertexBuffers[type]);
            api.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stride) * vertices(), nullptr,
                           GL_STREAM_DRAW);
            ZELMAR_GL_CHECK();
            GL_State::bindBuffer(GL_ARRAY_BUFFER, 0);
        }
    }
}

void GL_Primitive::deallocate() {
    DIPrimitive::deallocate();
    GLTable& api = gl();
    if (m_indexBuffer) {
        // GL drops the binding of a deleted buffer to 0 and may hand out the same name again. The
        // cached binding has to follow, or a new buffer with that name would pass for already
        // bound.
        if (GL_State::sm_current.elementArrayBuffer == m_indexBuffer)
            GL_State::sm_current.elementArrayBuffer = 0;
        api.deleteBuffers(1, &m_indexBuffer);
        ZELMAR_GL_CHECK();
        m_indexBuffer = 0;
    }
    for (GLuint& buffer : m_vertexBuffers) {
        if (!buffer)
            continue;
        if (GL_State::sm_current.arrayBuffer == buffer)
            GL_State::sm_current.arrayBuffer = 0;
        api.deleteBuffers(1, &buffer);
        ZELMAR_GL_CHECK();
        buffer = 0;
    }
}

void GL_Primitive::lock(LockType type) {
    m_lockType = type;
}

void GL_Primitive::unlock() {
    // Dynamic data is read at draw time, so only static primitives need a copy after a write.
    // upload() still reads m_lockType, which is why it is cleared last.
    if (m_usage != Context::USAGE_DYNAMIC && (m_lockType & LOCK_WRITE))
        upload();
    m_lockType = static_cast<LockType>(0);
}

void GL_Primitive::upload() {
    GLTable& api = gl();
    // A lock on the vertices only leaves the index buffer as it was.
    if (!(m_lockType & LOCK_VERTICES_ONLY) && m_indexBuffer) {
        unsigned short* indexData = nullptr;
        int indexStride = 0;
        getIndexDataPtr(&indexData, &indexStride);
        GL_State::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
        // Indices are 16 bits wide, so 36 of them take 72 bytes.
        api.bufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(2) * indices(), indexData,
                       GL_STATIC_DRAW);
        ZELMAR_GL_CHECK();
        GL_State::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    for (int type = 0; type < VertexFormat::DT_SIZE; ++type) {
        if (!m_vertexBuffers[type])
            continue;
        unsigned char* data = nullptr;
        int stride = 0;
        getVertexDataPtr(static_cast<VertexFormat::DataType>(type), &data, &stride);
        GL_State::bindBuffer(GL_ARRAY_BUFFER, m_vertexBuffers[type]);
        api.bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stride) * vertices(), data, GL_STATIC_DRAW);
        ZELMAR_GL_CHECK();
        GL_State::bindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

void GL_Primitive::sortTriangles() {
    const int count = indices() ? indices() : vertices();
    if (!glContext() || m_type != PRIM_TRIANGLES || count < 3)
        return;
    const Shader::SortType sort = m_shader->sort();
    // The range test relies on the four sorting modes being consecutive in the enum; SORT_NONE
    // falls outside it.
    if (sort < Shader::SORT_BACK_TO_FRONT || sort > Shader::SORT_OUTSIDE_IN)
        return;

    ContextObject::Lock lock(this, LOCK_READWRITE);
    // GL_Shader leaves the bones, camera and world transform in the context when they are set on a
    // sorting shader, so they must be set before the draw.
    const std::vector<math::float4x4>& bones = glContext()->sortBones();
    const math::float3 eye = glContext()->sortCameraPosition().xyz();
    const math::float4x4* boneData = bones.empty() ? nullptr : bones.data();
    const int boneCount = static_cast<int>(bones.size());
    switch (sort) {
    case Shader::SORT_BACK_TO_FRONT:
        sortBackToFront(eye, glContext()->sortWorldTransform(), boneData, boneCount,
                        glContext()->sortBuffer());
        break;
    case Shader::SORT_FRONT_TO_BACK:
        sortFrontToBack(eye, glContext()->sortWorldTransform(), boneData, boneCount,
                        glContext()->sortBuffer());
        break;
    case Shader::SORT_INSIDE_OUT:
        sortInsideOut(glContext()->sortBuffer());
        break;
    default:
        // After the range test above, only SORT_OUTSIDE_IN gets here.
        sortOutsideIn(glContext()->sortBuffer());
        break;
    }
}

void GL_Primitive::render() {
    // This test has to precede sortTriangles(), which uses m_shader unchecked.
    if (!m_shader)
        throw GraphicsException(lang::Format("Primitive has no shader"));
    // Sorting comes before the attribute loop, which copies a streamed range into its buffer; any
    // later and the draw would use the old order.
    sortTriangles();

    GLTable& api = gl();
    // True when GL reads straight from client memory; static and streamed primitives both draw
    // from buffers.
    const bool dynamic = m_usage == Context::USAGE_DYNAMIC && !streamed();
    // With a buffer bound, GL would take the client pointers below for offsets into it.
    if (s_hasVBOsupport && dynamic)
        GL_State::bindBuffer(GL_ARRAY_BUFFER, 0);
    const int firstVertex = vertexRangeBegin();
    const int endVertex = vertexRangeEnd();

    const GL_Shader_Platform* program = GL_Shader_Platform::sm_currentPlatformShader;
    const VertexFormat& format = vertexFormat();
    GLuint enabled[VertexFormat::DT_SIZE];
    int enabledCount = 0;
    for (int t = 0; t < VertexFormat::DT_SIZE; ++t) {
        const auto type = static_cast<VertexFormat::DataType>(t);
        const VertexFormat::DataFormat dataFormat = format.getDataFormat(type);
        if (dataFormat == VertexFormat::DF_NONE)
            continue;
        // A stream that the program does not use has location -1 and is skipped; without a current
        // program that goes for all of them.
        const int location = program ? program->attributeLocation(type) : -1;
        if (location < 0)
            continue;
        const auto index = static_cast<GLuint>(location);
        api.enableVertexAttribArray(index);
        ZELMAR_GL_CHECK();
        enabled[enabledCount++] = index;

        unsigned char* data = nullptr;
        int stride = 0;
        getVertexDataPtr(type, &data, &stride);
        const void* pointer = data;
        if (!dynamic) {
            // vertexAttribPointer records the buffer bound at the time of the call, so each stream
            // can bind its own. The null pointer then means offset 0 in that buffer.
            GL_State::bindBuffer(GL_ARRAY_BUFFER, m_vertexBuffers[t]);
            pointer = nullptr;
            if (streamed() && endVertex > firstVertex) {
                // Only the drawn range is sent, to the place it has in the full buffer. With a
                // stride of 12 and vertices 10 up to 40, 360 bytes go to offset 120, and the
                // attribute pointer can stay at the buffer's start.
                const GLintptr offset = static_cast<GLintptr>(stride) * firstVertex;
                api.bufferSubData(GL_ARRAY_BUFFER, offset,
                                  static_cast<GLsizeiptr>(stride) * (endVertex - firstVertex), data + offset);
                ZELMAR_GL_CHECK();
            }
        }
        const GLenum attributeType = attributeTypeOf(type, dataFormat);
        // Bytes are scaled to the unit range, so an unsigned 255 reaches the shader as 1.0, while
        // a short of 300 arrives as 300.0.
        const bool normalized = attributeType == GL_BYTE || attributeType == GL_UNSIGNED_BYTE;
        api.vertexAttribPointer(index, VertexFormat::getDataDim(dataFormat), attributeType,
                                normalized ? GL_TRUE : GL_FALSE, stride, pointer);
        ZELMAR_GL_CHECK();
    }

    const GLenum mode = modeOf(m_type);
    Context::Statistics* statistics = glContext() ? &glContext()->statistics() : nullptr;
    if (indices() != 0) {
        // Client indices need binding 0 for the same reason as client vertices.
        if (s_hasVBOsupport)
            GL_State::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynamic ? 0 : m_indexBuffer);
        unsigned short* indexData = nullptr;
        int indexStride = 0;
        getIndexDataPtr(&indexData, &indexStride);
        // A buffer takes a byte offset in place of a pointer.
        const std::uintptr_t offset = static_cast<std::uintptr_t>(2 * indexRangeBegin());
        // Starting at index 6 gives a byte offset of 12, added to the client pointer or passed
        // alone for a buffer.
        const void* first =
            dynamic ? static_cast<const void*>(reinterpret_cast<const unsigned char*>(indexData) + offset)
                    : reinterpret_cast<const void*>(offset);
        const int count = indexRangeEnd() - indexRangeBegin();
        api.drawElements(mode, count, GL_UNSIGNED_SHORT, first);
        ZELMAR_GL_CHECK();
        if (statistics) {
            statistics->add(Context::Statistics::VERTICES, vertexRangeEnd() - vertexRangeBegin());
            statistics->add(Context::Statistics::TRIANGLES, count / 3);
        }
    } else {
        if (s_hasVBOsupport)
            GL_State::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        const int count = vertexRangeEnd() - vertexRangeBegin();
        api.drawArrays(mode, vertexRangeBegin(), count);
        ZELMAR_GL_CHECK();
        if (statistics) {
            statistics->add(Context::Statistics::VERTICES, count);
            // 12 vertices make 4 triangles as a list but 10 as a strip or fan, where each vertex
            // after the second adds one.
            const int triangles = m_type == PRIM_TRIANGLES ? count / 3 : (count > 2 ? count - 2 : 0);
            statistics->add(Context::Statistics::TRIANGLES, triangles);
        }
    }
    if (statistics)
        statistics->add(Context::Statistics::DRAW_CALLS, 1);

    // Arrays left enabled would carry over into the next draw, whose program may use other
    // locations.
    for (int i = 0; i < enabledCount; ++i) {
        api.disableVertexAttribArray(enabled[i]);
        ZELMAR_GL_CHECK();
    }
}

} // namespace gr::gles2
