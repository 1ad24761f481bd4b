#include <algorithm>
#include <ecs/Entity.h>
#include <ecs/Transform.h>

namespace ecs {

const lang::event::Event<void(Transform*)> Transform::EVENT_TRANSFORM_Z_CHANGED;

Transform::Transform() {
    registerProperty("local", m_local, math::Transform(),
                     lang::Property<math::Transform>::Handler(this, &Transform::localSet));
}

Transform::~Transform() {
    if (m_moved) {
        s_moved.erase(std::find(s_moved.begin(), s_moved.end(), this));
    }
}

void Transform::onAttach() {
    lang::event::call(EVENT_TRANSFORM_Z_CHANGED, this);
}

void Transform::localSet(lang::Property<math::Transform>& property, const math::Transform& previous) {
    if (!m_moved) {
        m_moved = true;
        s_moved.push_back(this);
    }
    if (property.get().matrix(2, 3) != previous.matrix(2, 3)) {
        lang::event::call(EVENT_TRANSFORM_Z_CHANGED, this);
    }
}

void Transform::updateWorldTransforms(Entity* root) {
    if (!root) {
        return;
    }
    // Values set on a detached transform call no handler, so only an attached tree is known unchanged.
    const bool known = !s_wholeTree && root == s_lastRoot && root->isAttached();
    s_computed = 0;
    if (!known || !updateMovedTransforms(root)) {
        updateWorldTransforms(root, math::Transform());
    }
    forgetMoved();
    s_wholeTree = false;
    s_lastRoot = root;
}

bool Transform::updateMovedTransforms(Entity* root) {
    static const math::Transform identity;
    // Where each subtree starts, all checked before any is computed. In whatever order they are computed,
    // a moved ancestor computes its moved descendants again after or before them, from its new world.
    static std::vector<std::pair<Entity*, const math::Transform*>> starts; // kept: no allocation per frame
    starts.clear();
    for (Transform* moved : s_moved) {
        Entity* entity = moved->getEntity();
        if (!entity || entity->transformComponent() != moved) {
            continue; // not what places its entity
        }
        const math::Transform* parentWorld = nullptr;
        Entity* above = entity;
        while (above != root) {
            above = above->parent();
            if (!above) {
                return false;
            }
            if (!parentWorld && above->transformComponent()) {
                parentWorld = &above->transformComponent()->m_world;
            }
        }
        starts.emplace_back(entity, parentWorld ? parentWorld : &identity);
    }
    for (const auto& [entity, parentWorld] : starts) {
        updateWorldTransforms(entity, *parentWorld);
    }
    return true;
}

void Transform::forgetMoved() {
    for (Transform* moved : s_moved) {
        moved->m_moved = false;
    }
    s_moved.clear();
}

void Transform::updateWorldTransforms(Entity* entity, const math::Transform& parentWorld) {
    const math::Transform* world = &parentWorld;
    if (Transform* transform = entity->transformComponent()) {
        transform->m_world =
            math::Transform(parentWorld.matrix * transform->local().matrix, math::Transform::MODE_3D);
        world = &transform->m_world;
        ++s_computed;
    }
    for (Entity* child = entity->firstChild(); child; child = child->nextSibling()) {
        updateWorldTransforms(child, *world);
    }
}

} // namespace ecs
