#pragma once

#include <cstdint>
#include <ecs/Component.h>
#include <ecs/KeptPlace.h>
#include <ecs/RenderableArray.h>
#include <ecs/TypeIdentifier.h>
#include <gr/Rect.h>
#include <gr/Shader.h>
#include <lang/Object.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <math/float2.h>
#include <string>

namespace game {
class Sprite;
}
namespace gr {
class Context;
}
namespace math {
class OBB2D;
class Transform;
} // namespace math

namespace ecs {

/// What a drawable that draws one tinted quad of sprite art hands the cameras to keep between its changes
/// (Renderable::keptQuad), so that a camera draws it from this record without visiting the drawable.
struct KeptQuad {
    /// The art shown; its texture coordinates, size and image are read when drawing. Null shows nothing.
    const game::Sprite* art = nullptr;
    /// The drawable's shader; null shows nothing.
    gr::Shader* shader = nullptr;
    /// The four corners (top-left, top-right, bottom-left, bottom-right) in the entity's space, scaled.
    math::float2 corners[4];
    /// The part of the art shown, in art pixels within its rectangle; {-1, -1, -1, -1} for all of it.
    gr::Rect clip{-1, -1, -1, -1};
    /// The tint 0xAARRGGBB of every vertex.
    std::uint32_t color = 0xFFFFFFFFu;
    bool visible = true;
    /// Whether the shader is Renderable::TINT_SHADER.
    bool tintShaded = false;
};

/// The base of every component that draws something: a shader chosen by name and a visibility flag, and
/// the two operations through which the graphics system (ecs::GraphicsSystem) draws a drawable and asks
/// for its box on screen.
///
/// Properties:
/// - "shader" (std::string, default empty): the name of the shader, loaded from the render context's
///   shader path when the property attaches and whenever it changes while attached; empty drops it.
/// - "visible" (bool, default true): whether the drawable draws; each drawable reads it in render.
///
/// A renderable joins no system and handles no event by itself: each concrete drawable does both in its
/// own constructor. It cannot be created by name.
class Renderable : public Component {
    ZELMAR_PROPERTY_TABLE(ecs::Component)
public:
    static inline const TypeIdentifier TYPE{"ecs::Renderable"};

    Renderable();
    ~Renderable() override;

    /// Draws into `context` with the world transform of the drawable's entity.
    virtual void render(gr::Context& context, const math::Transform& world) = 0;

    /// Writes the drawable's box in world space into `box` and sets `*found`; leaves both untouched when
    /// there is nothing to show.
    virtual void getOBB2D(math::OBB2D* box, bool* found) const = 0;

    /// Whether the drawable draws exactly one KeptQuad (then written into `out`) the way render would; a
    /// camera then keeps the record and draws from it until keptRevision() changes. False by default; a
    /// drawable that answers calls keptQuadChanged() whenever anything written into `out` changes.
    virtual bool keptQuad(KeptQuad& out) const;

    /// The revision of every drawable's kept quad and of the transforms their entities are placed by:
    /// what a camera keeps is stale once it differs from the revision at which it was taken.
    static std::uint64_t keptRevision() { return s_keptRevision; }
    /// Makes what the cameras keep stale: a drawable's kept quad changed, or an entity's transform
    /// component came or went.
    static void keptQuadChanged() { ++s_keptRevision; }

    const std::string& shaderName() const { return m_shaderName.get(); }
    /// Names the shader; on an attached renderable a different name loads it at once.
    void setShaderName(const std::string& name) { m_shaderName.set(name); }
    /// The shader loaded from "shader", or null.
    gr::Shader* shader() const { return m_shader.get(); }

    /// The effect of drawables that multiply their texels by a tint and blend the result over what is drawn.
    static inline const std::string TINT_SHADER{"ptc"};
    /// The tint effect without blending, which writes the same pixels wherever texels and tint are opaque.
    static inline const std::string OPAQUE_TINT_SHADER{"ptc-opaque"};
    /// Whether "shader" names TINT_SHADER.
    bool tintShaded() const { return m_tintShaded; }
    /// OPAQUE_TINT_SHADER, loaded on first use, when tintShaded(); else null. Errors of loading propagate.
    gr::Shader* opaqueTintShader();

    /// The shader of the given name from the host's render context: createShader(shaderPath() + "/" + name,
    /// 0). Null for an empty name or without a render context. Errors of loading propagate.
    static lang::Ptr<gr::Shader> loadShader(const std::string& name);

    bool visible() const { return m_visible.get(); }
    void setVisible(bool visible) { m_visible.set(visible); }

protected:
    /// Replaces the loaded shader by the one "shader" names (loadShader).
    void shaderSet(lang::Property<std::string>& property, const std::string& previous);

private:
    friend class RenderableArray;

    void visibleSet(lang::Property<bool>& property, const bool& previous);

    static inline std::uint64_t s_keptRevision = 0;

    lang::Property<std::string> m_shaderName;
    lang::Property<bool> m_visible{true};
    lang::Ptr<gr::Shader> m_shader;
    lang::Ptr<gr::Shader> m_opaqueTintShader;
    bool m_tintShaded = false;
    /// The drawable's place in the one draw list that keeps it here.
    KeptPlace<RenderableArray, RenderableArray::Place> m_listing;
};

} // namespace ecs
