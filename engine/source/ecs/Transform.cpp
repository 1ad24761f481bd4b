#include <ecs/Entity.h>
#include <ecs/Transform.h>

namespace ecs {

const lang::event::Event<void(Transform*)> Transform::EVENT_TRANSFORM_Z_CHANGED;

Transform::Transform() {
    registerProperty("local", m_local, math::Transform(),
                     lang::Property<math::Transform>::Handler(this, &Transform::localSet));
}

void Transform::onAttach() {
    lang::event::call(EVENT_TRANSFORM_Z_CHANGED, this);
}

void Transform::localSet(lang::Property<math::Transform>& property, const math::Transform& previous) {
    if (property.get().matrix(2, 3) != previous.matrix(2, 3)) {
        lang::event::call(EVENT_TRANSFORM_Z_CHANGED, this);
    }
}

void Transform::updateWorldTransforms(Entity* root) {
    if (root) {
        updateWorldTransforms(root, math::Transform());
    }
}

void Transform::updateWorldTransforms(Entity* entity, const math::Transform& parentWorld) {
    const math::Transform* world = &parentWorld;
    if (Transform* transform = entity->transformComponent()) {
        transform->m_world =
            math::Transform(parentWorld.matrix * transform->local().matrix, math::Transform::MODE_3D);
        world = &transform->m_world;
    }
    for (Entity* child = entity->firstChild(); child; child = child->nextSibling()) {
        updateWorldTransforms(child, *world);
    }
}

} // namespace ecs
