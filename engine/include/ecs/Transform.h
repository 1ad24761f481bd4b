#pragma once

#include <cstddef>
#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Event.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <math/Transform.h>
#include <vector>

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
    /// Leaves the pass's list of moved transforms.
    ~Transform() override;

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
    ///
    /// When the last pass started at the same attached root and no entity was linked, unlinked or given or
    /// relieved of its transform since (hierarchyChanged), only the subtrees of the transforms whose "local"
    /// changed since are computed again: the others would come out as they are.
    static void updateWorldTransforms(Entity* root);
    /// How many world transforms the last world-transform pass computed.
    static std::size_t lastPassComputed() { return s_computed; }

    /// Makes the next world-transform pass walk its whole tree: an entity was linked or unlinked, or its
    /// transform component came or went.
    static void hierarchyChanged() { s_wholeTree = true; }

private:
    void localSet(lang::Property<math::Transform>& property, const math::Transform& previous);
    static void updateWorldTransforms(Entity* entity, const math::Transform& parentWorld);
    /// Computes the subtrees of the moved transforms below `root` again; false, having done nothing, when
    /// one of them is not below `root`.
    static bool updateMovedTransforms(Entity* root);
    static void forgetMoved();

    lang::Property<math::Transform> m_local;
    math::Transform m_world;
    bool m_moved = false;

    static inline std::vector<Transform*> s_moved;
    static inline bool s_wholeTree = true;
    static inline const Entity* s_lastRoot = nullptr;
    static inline std::size_t s_computed = 0;
};

} // namespace ecs
