#include "SpriteDrawing.h"

#include <algorithm>
#include <cstdint>
#include <ecs/Camera.h>
#include <ecs/CameraManager.h>
#include <ecs/Entity.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/Host.h>
#include <ecs/LayerSystem.h>
#include <ecs/Renderable.h>
#include <gr/Context.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <math/Transform.h>
#include <utility>

namespace ecs {
namespace {

/// The world transform of the camera's entity; the identity when it has none.
const math::Transform& worldOf(const Camera& camera) {
    static const math::Transform identity;
    const Entity* entity = camera.getEntity();
    return entity ? entity->getWorldTransform() : identity;
}

/// The inverse of `world` as a view matrix: the full affine inverse of a 3D transform; for a 2D one the
/// inverse of its 2×2 part and 2D translation, the third row and column kept as they are.
math::float4x4 viewOf(const math::Transform& world) {
    if (world.mode != math::Transform::MODE_2D) {
        return math::float4x4(world.matrix.inverse());
    }
    const math::float3x4& m = world.matrix;
    math::float3x4 inverse = m;
    const float det = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
    const float a = m(1, 1) / det;
    const float b = -m(0, 1) / det;
    const float c = -m(1, 0) / det;
    const float d = m(0, 0) / det;
    inverse(0, 0) = a;
    inverse(0, 1) = b;
    inverse(1, 0) = c;
    inverse(1, 1) = d;
    inverse(0, 3) = -(a * m(0, 3) + b * m(1, 3));
    inverse(1, 3) = -(c * m(0, 3) + d * m(1, 3));
    return math::float4x4(inverse);
}

} // namespace

Camera::Camera() {
    registerProperty("layers", m_layers, std::vector<lang::Identifier>(),
                     lang::Property<std::vector<lang::Identifier>>::Handler(this, &Camera::layersSet));
    registerProperty("depth", m_depth, -1.0f, lang::Property<float>::Handler(this, &Camera::depthSet));
    registerProperty("shader", m_shaderName, std::string(),
                     lang::Property<std::string>::Handler(this, &Camera::shaderSet));
    registerProperty("projectionType", m_projectionType);
    registerProperty("enabled", m_enabled);
    registerProperty("aspect", m_aspect);
    registerProperty("fov", m_fov);
    registerProperty("front", m_front);
    registerProperty("back", m_back);
    registerProperty("projtm", m_projtm);
    registerToSystem(GraphicsSystem::TYPE);
}

Camera::~Camera() {
    host::getCameraManager().remove(this);
}

void Camera::onAttach() {
    if (m_layers.get().empty()) {
        throw lang::Exception(lang::Format("Camera layers not set"));
    }
    hierarchyChanged();
}

void Camera::apply(gr::Context* context) {
    context->setRenderTarget(m_target);
    context->setViewTransform(math::float4x4(worldOf(*this).matrix).inverse());
    switch (m_projectionType.get()) {
    case ProjectionType::PERSPECTIVE:
        context->setPerspectiveProjection(m_fov.get(), m_front.get(), m_back.get(), m_aspect.get());
        break;
    case ProjectionType::ORTHOGRAPHIC:
        context->setOrthographicProjection();
        break;
    case ProjectionType::MATRIX:
        context->setProjection(m_projtm.get());
        break;
    }
}

void Camera::render(gr::Context* context) {
    if (!m_enabled.get()) {
        return;
    }
    apply(context);
    if (m_dirty) {
        refreshRenderables();
    }
    // The kept array is taken again in the same walk that draws it: at a size beyond the caches, a
    // separate walk would bring every drawable and transform near twice.
    const std::vector<RenderableArray::PositionedRenderable>& elements = m_renderables;
    const bool keep =
        m_keptStale || m_keptRevision != Renderable::keptRevision() || m_kept.size() != elements.size();
    // A quad that changes while the walk runs is taken again next frame; so is the whole array when a
    // drawable's render throws before the walk has taken every entry.
    const std::uint64_t revision = Renderable::keptRevision();
    if (keep) {
        m_kept.resize(elements.size());
        m_keptStale = true;
    }
    constexpr std::size_t AHEAD = 8;
    const std::size_t count = m_kept.size();
    for (std::size_t i = 0; i < count; ++i) {
        Kept& kept = m_kept[i];
        if (keep) {
            RenderableArray::prefetch(elements, i);
            kept.renderable = elements[i].renderable;
            kept.world = &kept.renderable->getEntity()->getWorldTransform();
            kept.batched = kept.renderable->keptQuad(kept.quad);
        } else if (i + AHEAD < count) {
            __builtin_prefetch(m_kept[i + AHEAD].world);
        }
        if (kept.batched) {
            detail::drawKeptQuad(*context, *kept.renderable, kept.quad, *kept.world);
        } else {
            kept.renderable->render(*context, *kept.world);
        }
    }
    if (keep) {
        m_keptStale = false;
        m_keptRevision = revision;
    }
    // What the drawables handed the 2D batcher is drawn under this camera's view and projection.
    context->flush();
}

void Camera::refreshRenderables() {
    m_renderables.clear();
    std::vector<lang::Identifier> layers;
    sortLayers(layers);
    auto* graphics = dynamic_cast<GraphicsSystem*>(host::getSystem(GraphicsSystem::TYPE));
    if (graphics) {
        graphics->getRenderables().fillCameraList(layers, viewOf(worldOf(*this)), m_renderables);
    }
    m_dirty = false;
    m_keptStale = true;
}

void Camera::sortLayers(std::vector<lang::Identifier>& out) const {
    std::vector<std::pair<int, lang::Identifier>> ordered;
    ordered.reserve(m_layers.get().size());
    for (const lang::Identifier& name : m_layers.get()) {
        int z = 0;
        lang::event::call(LayerSystem::GET_LAYER_Z, name, z);
        ordered.emplace_back(z, name);
    }
    std::sort(ordered.begin(), ordered.end());
    out.clear();
    for (const auto& entry : ordered) {
        out.push_back(entry.second);
    }
}

void Camera::layersSet(lang::Property<std::vector<lang::Identifier>>&, const std::vector<lang::Identifier>&) {
    hierarchyChanged();
}

void Camera::depthSet(lang::Property<float>&, const float&) {
    host::getCameraManager().cameraHierarchyChanged();
}

void Camera::shaderSet(lang::Property<std::string>& property, const std::string&) {
    m_shader = Renderable::loadShader(property.get());
}

} // namespace ecs
