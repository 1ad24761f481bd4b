#pragma once

#include <gr/ContextObject.h>
#include <math/float4.h>
#include <math/float4x4.h>
#include <string>

namespace gr {

class BaseTexture;

/// The abstract material of the render layer: a named effect with one or more techniques (each a list
/// of render passes), named parameters, a priority and a sort mode for the triangles drawn with it.
///
/// The render context makes shaders by name (Context::createShader). Draw code sets parameters, by
/// name or by ParamType, and runs the passes around each draw:
///
/// ```
/// shader->setFloat("ALPHA_FACTOR", 1.0f);
/// shader->setTexture("BASEMAP", texture);
/// int passes = shader->begin();           // flushes the pending 2D batch
/// shader->setMatrix(gr::Shader::TOTALTM, total);
/// for (int i = 0; i < passes; ++i) {
///     shader->beginPass(i);               // states, program and every stored parameter go to the GPU
///     primitive->render();
///     shader->endPass();
/// }
/// shader->end();
/// ```
///
/// Setting a parameter only stores it (a copy of the value; textures as plain pointers, which the
/// caller keeps alive while the shader may draw with them); each beginPass() sends the values stored at
/// that moment. A name that no program of the effect declares is stored all the same. Parameter names
/// are GLSL uniform names; a ParamType addresses the same parameter as its name (toString()).
class Shader : public ContextObject {
public:
    /// The well-known parameters; their names (toString()) are also the uniform names.
    enum ParamType {
        NONE = 0,
        /// The camera position (a vector).
        CAMERAP,
        /// The world transform.
        WORLDTM,
        /// The view transform.
        VIEWTM,
        VIEWTMINV,
        VIEWPROJTM,
        /// The projection transform.
        PROJTM,
        /// projection x view x world.
        TOTALTM,
        /// The array of bone world transforms.
        BONEWORLDTM,
        TIME,
        LIGHTP0,
        LIGHTP1,
        LIGHTP2,
        LIGHTP3,
        LIGHTP4,
        LIGHTP5,
        LIGHTP6,
        LIGHTP7,
        LIGHTC0,
        LIGHTC1,
        LIGHTC2,
        LIGHTC3,
        LIGHTC4,
        LIGHTC5,
        LIGHTC6,
        LIGHTC7,
        /// The vertex data types of gr::VertexFormat, in its order (data type + DT_POSITION).
        DT_POSITION,
        DT_POSITIONT,
        DT_BONEWEIGHTS,
        DT_BONEINDICES,
        DT_NORMAL,
        DT_DIFFUSE,
        DT_SPECULAR,
        DT_TEX0,
        DT_TEX1,
        DT_TEX2,
        DT_TEX3,
        DT_TANGENT,
        /// The number of parameter types.
        PARAM_COUNT
    };

    /// How the triangles of a primitive drawn with the shader are ordered before drawing; the effect
    /// file's "sort" words are "none", "backtofront", "fronttoback", "insideout" and "outsidein".
    enum SortType {
        SORT_NONE = 0,
        SORT_BACK_TO_FRONT = 1,
        SORT_FRONT_TO_BACK = 2,
        SORT_INSIDE_OUT = 3,
        SORT_OUTSIDE_IN = 4,
    };

    Shader() : ContextObject(CLASSID_SHADER) {}

    /// The name of a parameter type, "NONE" to "DT_TANGENT"; "" for a value outside the table.
    static const char* toString(ParamType type);

    /// A new shader with the same techniques, passes, parameters, name, priority and sort mode. The
    /// caller owns it.
    virtual Shader* clone() const = 0;

    /// The shader this one was cloned from, through any number of clones, or this shader itself. Shaders of
    /// one prototype run the same programs with the same render states: drawables that each hold their own
    /// clone hand the 2D batcher the prototype, so that their quads share a batch (RenderBatcher compares
    /// shaders by identity). Parameters set on a clone do not reach such draws.
    virtual Shader* prototype() { return this; }

    /// Selects the technique named `name` for the following draws; an empty or null name selects
    /// "Default". With no technique of that name the shader is disabled (enabled() false, begin() 0)
    /// until a later call names an existing one.
    virtual void setTechnique(const char* name) = 0;
    /// Whether a technique has that name; false for an empty or null name.
    virtual bool hasTechnique(const char* name) const = 0;

    virtual void setTexture(ParamType type, BaseTexture* texture) = 0;
    virtual void setTexture(const char* name, BaseTexture* texture) = 0;
    virtual void setMatrix(ParamType type, const math::float4x4& matrix) = 0;
    virtual void setMatrix(const char* name, const math::float4x4& matrix) = 0;
    /// Stores copies of the `count` matrices that the pointers of `matrices` point to.
    virtual void setMatrixArray(ParamType type, math::float4x4** matrices, int count) = 0;
    virtual void setVector(ParamType type, const math::float4& vector) = 0;
    virtual void setVector(const char* name, const math::float4& vector) = 0;
    virtual void setFloat(ParamType type, float value) = 0;
    virtual void setFloat(const char* name, float value) = 0;

    /// The texture stored under `name`, or null.
    virtual BaseTexture* getTexture(const char* name) const = 0;
    /// The matrix stored under `name`, or the all-zero matrix.
    virtual math::float4x4 getMatrix(const char* name) const = 0;
    /// The vector stored under `name`, or (0, 0, 0, 0).
    virtual math::float4 getVector(const char* name) const = 0;
    /// The float stored under `name`, or 0.
    virtual float getFloat(const char* name) const = 0;

    /// Starts drawing with the selected technique and answers its number of passes, 0 when disabled.
    virtual int begin() = 0;
    /// Makes pass `pass` (0 to begin() - 1) current: its render states and program become active and
    /// every stored parameter is sent.
    virtual void beginPass(int pass) = 0;
    virtual void endPass() = 0;
    virtual void end() = 0;

    virtual void setName(const std::string& name) = 0;
    virtual void setSort(SortType sort) = 0;
    /// The effect's priority, -128 to 127.
    virtual int priority() const = 0;
    virtual SortType sort() const = 0;
    /// Whether a technique is selected.
    virtual bool enabled() const = 0;
    /// The effect's base name.
    virtual const std::string& name() const = 0;
};

} // namespace gr
