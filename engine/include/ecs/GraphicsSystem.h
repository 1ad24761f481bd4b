#pragma once

#include <ecs/System.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Event.h>

namespace math {
class OBB2D;
}

namespace ecs {

/// The drawing system, which every drawable (ecs::Renderable) joins when it attaches.
///
/// So far it declares its type and the query through which a drawable reports its box; the cameras and
/// their draw lists join it in this class.
class GraphicsSystem : public System {
public:
    static inline const TypeIdentifier TYPE{"ecs::GraphicsSystem"};

    /// Entity query for the box of what an entity shows, delivered with ecs::Entity::call. The asker sets
    /// `*found` to false; each drawable of the entity that shows something writes its box in world space
    /// and sets `*found`. With several drawables answering, the last in component order decides.
    static const lang::event::Event<void(math::OBB2D* box, bool* found)> GET_VISUAL_OBB2D;

    lang::Identifier type() const override { return TYPE; }
};

} // namespace ecs
