#pragma once

#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Event.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <math/Transform.h>

namespace ecs {

class Entity;

/// Places its entity relative to the parent, and carries the world transform computed for it each frame
/// before drawing (updateWorldTransforms).
///
/// Property "local" (math::Transform): the transform relative to the parent; the identity, 2D, by default.
class Transform : public Component {
    ZELMAR_PROPERTY_TABLE(ecs::Component)
public:
    static inline const TypeIdentifier TYPE{"ecs::Transform"};
    /// Delivered at once, with the transform, when its depth may have changed: when it attaches, and when
    /// "local" changes its z translation on an attached transform. Drawing re-sorts on it.
    static const lang::event::Event<void(Transform*)> EVENT_TRANSFORM_Z_CHANGED;

    Transform();

    lang::Identifier type() const override { return TYPE; }
    /// Delivers EVENT_TRANSFORM_Z_CHANGED.
    void onAttach() override;

    const math::Transform& local() const { return m_local.get(); }
    void setLocal(const math::Transform& local) { m_local.set(local); }
    /// The parent's world transform times local, as the last world-transform pass computed it; the
    /// identity before the first.
    const math::Transform& world() const { return m_world; }

    /// The world-transform pass: walks `root`'s subtree depth first from the identity; an entity with an
    /// ecs::Transform gets world = its parent's world × its local (the full 3×4 product, 3D), which its
    /// children receive as their parent's world; an entity without one hands its parent's world on.
    static void updateWorldTransforms(Entity* root);

private:
    void localSet(lang::Property<math::Transform>& property, const math::Transform& previous);
    static void updateWorldTransforms(Entity* entity, const math::Transform& parentWorld);

    lang::Property<math::Transform> m_local;
    math::Transform m_world;
};

} // namespace ecs
