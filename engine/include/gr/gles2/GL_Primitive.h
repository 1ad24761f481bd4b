#pragma once

#include <GLES2/gl2.h>
#include <gr/DIPrimitive.h>
#include <gr/Shader.h>
#include <gr/VertexFormat.h>
#include <lang/Ptr.h>

namespace gr::gles2 {

class GL_Context;

/// Whether the device has vertex buffer objects; recomputed by every GL_Primitive constructor (see
/// GL_Primitive::hasVertexBuffers()).
extern bool s_hasVBOsupport;

/// A primitive that OpenGL ES 2 draws: the CPU arrays of gr::DIPrimitive plus a topology, a shader and
/// one GL buffer object per vertex stream and one for the indices.
///
/// Data written under a write lock reaches the buffers when the lock ends (unlock()). A dynamic primitive
/// (usage Context::USAGE_DYNAMIC, which the 2D batcher refills every frame) without indices keeps one
/// buffer per stream whose storage is sized once for its capacity; render() writes the drawn vertex range
/// into it in place, so that refilling it every frame makes the driver allocate nothing. A dynamic
/// primitive with indices, or any primitive on a device without buffer objects, keeps no buffers and
/// draws straight from client memory.
///
/// render() draws with the program of the shader pass that is current (GL_Shader_Platform::
/// sm_currentPlatformShader): each stream feeds the attribute named after its data type ("DT_POSITION",
/// ...); streams the program does not use are left out. Before drawing triangles with a shader whose sort
/// mode is not SORT_NONE, it sorts them by the context's sort inputs. Every stream is stored 4-byte
/// aligned per element.
///
/// ```
/// lang::Ptr<gr::gles2::GL_Primitive> quad =
///     new gr::gles2::GL_Primitive(context, gr::Primitive::PRIM_TRIANGLES, format, 4, 6, 0);
/// {
///     gr::ContextObject::Lock lock(quad.get(), gr::ContextObject::LOCK_WRITE);
///     quad->setVertexPositions(0, corners, 4);
///     quad->setIndices(0, indices, 6);
/// }   // uploads
/// quad->setShader(shader);
/// for (int i = 0, n = shader->begin(); i < n; ++i) {
///     shader->beginPass(i);
///     quad->render();
///     shader->endPass();
/// }
/// shader->end();
/// ```
///
/// Main thread only. GL errors are logged under "opengl", never thrown.
class GL_Primitive : public DIPrimitive {
public:
    /// Sets s_hasVBOsupport (hasVertexBuffers()); without buffer objects the usage becomes
    /// Context::USAGE_DYNAMIC. Then allocates the arrays for the format (each stream 4-byte aligned) and,
    /// unless dynamic, generates the buffer names. `context` receives the draw statistics and holds the
    /// sort inputs; it must outlive the primitive.
    GL_Primitive(GL_Context* context, PrimType type, const VertexFormat& format, int vertexCount,
                 int indexCount, int usage);
    /// Deletes the buffers and drops the shader.
    ~GL_Primitive() override;

    GL_Primitive(const GL_Primitive&) = delete;
    GL_Primitive& operator=(const GL_Primitive&) = delete;

    /// Whether the current GL context has vertex buffer objects: the "GL_ARB_vertex_buffer_object" or
    /// "GL_OES_vertex_buffer_object" extension, or an OpenGL ES 2.0 or later context, where they are
    /// core. False while no context answers.
    static bool hasVertexBuffers();

    /// Keeps a reference to `shader` (may be null), then drops the old one.
    void setShader(Shader* shader) override;
    Shader* shader() const override { return m_shader.get(); }
    PrimType type() const override { return m_type; }
    /// The usage given at creation, or Context::USAGE_DYNAMIC on a device without buffer objects.
    int usage() const { return m_usage; }
    /// The GL name of the index buffer; 0 when there is none.
    GLuint indexBuffer() const { return m_indexBuffer; }
    /// The GL name of a stream's buffer; 0 when there is none.
    GLuint vertexBuffer(VertexFormat::DataType type) const;

    /// The arrays, then (unless dynamic with indices) one buffer name per stream of `format` and one for the
    /// indices when there are any. Nothing is uploaded yet, but a dynamic primitive's stream buffers get
    /// their storage for the whole capacity.
    void allocate(const VertexFormat& format, int vertexCount, int indexCount) override;
    /// Frees the arrays and deletes the buffers.
    void deallocate() override;

    /// Remembers the lock type; callers write through the data pointers.
    void lock(LockType type) override;
    /// With buffers and a lock that included LOCK_WRITE: uploads the indices (unless the lock had
    /// LOCK_VERTICES_ONLY) and every vertex stream. Then the primitive is unlocked.
    void unlock() override;

    /// Draws the vertex range, or the index range when the primitive has indices, with the current pass's
    /// program, after sorting the triangles when the shader asks for it. Adds the vertices, triangles and
    /// the draw call to the context's statistics.
    /// @throws gr::GraphicsException "Primitive has no shader" when no shader is set.
    void render() override;

private:
    void upload();
    void sortTriangles();
    /// Whether the primitive is dynamic and draws from stream buffers it rewrites in place.
    bool streamed() const;

    GL_Context* glContext() const;

    lang::Ptr<Shader> m_shader;
    GLuint m_indexBuffer = 0;
    GLuint m_vertexBuffers[VertexFormat::DT_SIZE] = {};
    PrimType m_type;
    LockType m_lockType = static_cast<LockType>(0);
    int m_usage;
};

} // namespace gr::gles2
