#pragma once

#include <ecs/RenderableArray.h>
#include <ecs/System.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Event.h>
#include <lang/EventLink.h>
#include <lang/Ptr.h>

namespace gr {
class Context;
}
namespace math {
class OBB2D;
}

namespace ecs {

class Transform;

/// The drawing system: every drawable (ecs::Renderable) and every ecs::Camera joins it while attached.
///
/// It keeps the master draw list, "ALL_LAYERS": the drawables that stand under some ecs::Layer, in
/// scene-tree pre-order (a drawable with no layer above it is never drawn). On ecs::System::UPDATE_RENDER it
/// lets each camera of the host's camera manager draw, in ascending camera depth (ecs::Camera::render).
/// Every camera is marked for a rebuild of its list when a drawable joins or leaves and when a transform's
/// z changes (ecs::Transform::EVENT_TRANSFORM_Z_CHANGED).
///
/// Main thread only.
class GraphicsSystem : public System {
public:
    static inline const TypeIdentifier TYPE{"ecs::GraphicsSystem"};

    /// Entity query for the box of what an entity shows, delivered with ecs::Entity::call. The asker sets
    /// `*found` to false; each drawable of the entity that shows something writes its box in world space
    /// and sets `*found`. With several drawables answering, the last in component order decides.
    static const lang::event::Event<void(math::OBB2D* box, bool* found)> GET_VISUAL_OBB2D;

    /// Draws on UPDATE_RENDER and follows the z changes of the transforms.
    GraphicsSystem();
    /// Takes its cameras out of the host's camera list.
    ~GraphicsSystem() override;

    lang::Identifier type() const override { return TYPE; }

    /// A camera joins the host's camera list (ecs::CameraManager::add); a drawable is offered to the master
    /// list and every camera is marked. Any other component logs the WARNING "Trying to add Component type
    /// of %s to GraphicsSystem. Only Renderables and Cameras are supported" under the tag "GraphicsSystem"
    /// and does not join.
    void add(Component* component) override;
    /// The reverse of add; for another type the WARNING reads "Trying to remove Component type of %s from
    /// GraphicsSystem. Only Renderables and Cameras are supported".
    void remove(Component* component) override;

    /// The master list.
    const RenderableArray& getRenderables() const { return m_renderables; }

    /// Lets every camera draw into `context`, in camera order. Nothing happens without a context.
    void render(gr::Context* context);
    /// Marks every camera.
    void onTransformZChanged(Transform* transform);

private:
    RenderableArray m_renderables;
    lang::Ptr<lang::event::Link> m_zChanged;
};

} // namespace ecs
