#pragma once

#include <cstdint>
#include <ecs/Component.h>
#include <ecs/Renderable.h>
#include <ecs/RenderableArray.h>
#include <ecs/TypeIdentifier.h>
#include <gr/Shader.h>
#include <lang/Identifier.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <lang/PropertyType.h>
#include <lang/Ptr.h>
#include <math/float4x4.h>
#include <string>
#include <util/JSON.h>
#include <util/JSONAccessors.h>
#include <vector>

namespace gr {
class Context;
class Texture;
} // namespace gr
namespace math {
struct Transform;
}

namespace ecs {

/// Draws the layers it names, as seen from its entity, with its own projection. Joins
/// "ecs::GraphicsSystem", which lets the cameras draw in ascending "depth" (ecs::CameraManager).
///
/// A camera keeps its own draw list: its layers in ascending layer depth (ecs::LayerSystem), and inside
/// each layer the drawables in ascending depth key, the key taken from the drawable's z in camera space,
/// ties in scene-tree order. The list is rebuilt lazily, just before the camera next draws, after the
/// camera was marked: when it attaches, when its "layers" change, and when the graphics system marks every
/// camera (a drawable joining or leaving, a layer renamed, a layer depth set, a transform's z changed).
/// Moving a drawable in x or y alone does not reorder it.
///
/// Beside the draw list the camera keeps, in one dense array, what it draws of each drawable: the world
/// transform its entity is placed by and, for a drawable that answers Renderable::keptQuad, its quad. The
/// array is taken again after a rebuild and whenever Renderable::keptRevision() moved on, so that a frame
/// in which no drawable changed its look walks that array alone.
///
/// Properties, in JSON:
/// - "layers" (std::vector<lang::Identifier>, default empty; an Array of Strings): the layers drawn. A
///   camera without layers cannot attach.
/// - "depth" (float, default −1): the camera's place in the order of drawing.
/// - "shader" (std::string, default empty): a shader loaded from the render context's shader path and held,
///   not used in drawing.
/// - "projectionType" (ecs::Camera::ProjectionType, default ORTHOGRAPHIC; a Number).
/// - "enabled" (bool, default true): a disabled camera neither draws nor touches the render context.
/// - "aspect" (1.33), "fov" (60), "front" (0.5), "back" (100) (float): the perspective projection's
///   arguments.
/// - "projtm" (math::float4x4, default identity; 16 Numbers row by row): the projection of MATRIX.
///
/// Main thread only.
class Camera : public Component {
    ZELMAR_PROPERTY_TABLE(ecs::Component)
public:
    static inline const TypeIdentifier TYPE{"ecs::Camera"};

    /// How a camera projects. Any other value leaves the projection as it was. Property type
    /// "ecs::Camera::ProjectionType"; in JSON the number.
    enum class ProjectionType : std::int32_t {
        PERSPECTIVE = 0,  ///< from the field of view, the near and far planes and the aspect ratio
        ORTHOGRAPHIC = 1, ///< the identity projection
        MATRIX = 2,       ///< the camera's own projection matrix
    };

    Camera();
    /// Leaves the host's camera list, should it still be listed.
    ~Camera() override;

    lang::Identifier type() const override { return TYPE; }
    /// Marks the camera for a rebuild.
    /// @throws lang::Exception "Camera layers not set" when "layers" is empty.
    void onAttach() override;

    /// Sets up `context` for this camera: the render target (the screen), the view transform (the inverse
    /// of the camera entity's world transform) and, by "projectionType", setPerspectiveProjection("fov",
    /// "front", "back", "aspect"), setOrthographicProjection() or setProjection("projtm").
    void apply(gr::Context* context);
    /// Unless disabled: apply, rebuild the draw list when marked, then draw each drawable of the list with
    /// its entity's world transform (a kept quad as the drawable's render would draw it), and flush the
    /// context, so that what the drawables handed its 2D batcher is drawn under this camera's view.
    void render(gr::Context* context);
    /// Rebuilds the draw list from the master list of the host's graphics system (empty without one), with
    /// the camera's layers in order and the inverse of the camera's world transform as view.
    void refreshRenderables();
    /// Marks the camera for a rebuild before it next draws.
    void hierarchyChanged() { m_dirty = true; }
    /// True while marked.
    bool needsRebuild() const { return m_dirty; }
    /// Writes the camera's layers ordered by ascending depth (ecs::LayerSystem::GET_LAYER_Z, 0 for a name
    /// nobody answers), equal depths by identifier order; a name listed twice occurs twice.
    void sortLayers(std::vector<lang::Identifier>& out) const;

    /// The draw list as last rebuilt, in drawing order.
    const std::vector<RenderableArray::PositionedRenderable>& renderables() const { return m_renderables; }
    /// Where the camera draws: null, the screen.
    gr::Texture* renderTarget() const { return m_target; }
    /// The shader loaded from "shader", or null.
    gr::Shader* shader() const { return m_shader.get(); }

    const std::vector<lang::Identifier>& layers() const { return m_layers.get(); }
    void setLayers(const std::vector<lang::Identifier>& layers) { m_layers.set(layers); }
    float depth() const { return m_depth.get(); }
    void setDepth(float depth) { m_depth.set(depth); }
    const std::string& shaderName() const { return m_shaderName.get(); }
    void setShaderName(const std::string& name) { m_shaderName.set(name); }
    ProjectionType projectionType() const { return m_projectionType.get(); }
    void setProjectionType(ProjectionType type) { m_projectionType.set(type); }
    bool enabled() const { return m_enabled.get(); }
    void setEnabled(bool enabled) { m_enabled.set(enabled); }
    float aspect() const { return m_aspect.get(); }
    void setAspect(float aspect) { m_aspect.set(aspect); }
    float fov() const { return m_fov.get(); }
    void setFov(float fov) { m_fov.set(fov); }
    float front() const { return m_front.get(); }
    void setFront(float front) { m_front.set(front); }
    float back() const { return m_back.get(); }
    void setBack(float back) { m_back.set(back); }
    const math::float4x4& projection() const { return m_projtm.get(); }
    void setProjection(const math::float4x4& projection) { m_projtm.set(projection); }

private:
    void layersSet(lang::Property<std::vector<lang::Identifier>>& property,
                   const std::vector<lang::Identifier>& previous);
    void depthSet(lang::Property<float>& property, const float& previous);
    void shaderSet(lang::Property<std::string>& property, const std::string& previous);

    /// What the camera draws of one drawable of its draw list.
    struct Kept {
        Renderable* renderable = nullptr;
        /// The world transform of the drawable's entity.
        const math::Transform* world = nullptr;
        /// Whether `quad` holds what the drawable draws.
        bool batched = false;
        KeptQuad quad;
    };

    lang::Property<std::vector<lang::Identifier>> m_layers;
    lang::Property<float> m_depth;
    lang::Property<std::string> m_shaderName;
    lang::Property<ProjectionType> m_projectionType{ProjectionType::ORTHOGRAPHIC};
    lang::Property<bool> m_enabled{true};
    lang::Property<float> m_aspect{1.33f};
    lang::Property<float> m_fov{60.0f};
    lang::Property<float> m_front{0.5f};
    lang::Property<float> m_back{100.0f};
    lang::Property<math::float4x4> m_projtm;

    bool m_dirty = false;
    std::vector<RenderableArray::PositionedRenderable> m_renderables;
    std::vector<Kept> m_kept;
    bool m_keptStale = true;
    std::uint64_t m_keptRevision = 0;
    gr::Texture* m_target = nullptr;
    lang::Ptr<gr::Shader> m_shader;
};

} // namespace ecs

template <>
struct lang::PropertyType<ecs::Camera::ProjectionType> {
    static const char* name() { return "ecs::Camera::ProjectionType"; }
};

/// A Number: the integer value, stored without a range check.
template <>
struct util::JSONAccessors<ecs::Camera::ProjectionType>
    : util::JSONNumberAccessors<ecs::Camera::ProjectionType> {};
