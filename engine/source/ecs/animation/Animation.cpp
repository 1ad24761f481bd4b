/*
 * Plays animation documents and binds their targets to entities by name as those attach and
 * detach. A document that arrives while no resource scope can be found is kept until onAttach(),
 * because its sprite names are resolved through the scope. AnimationSystem::UPDATE then drives
 * each frame: time is advanced first and the result applied after.
 */
#include <ecs/AnimationSystem.h>
#include <ecs/Entity.h>
#include <ecs/ResourceScope.h>
#include <ecs/animation/Animation.h>
#include <ecs/animation/AnimationJSON.h>
#include <ecs/animation/LoaderScope.h>

namespace ecs {
Animation::Animation() {
    animation::EntityTarget::setupDefaultApplyHandlers(m_handlers);
    registerToSystem(AnimationSystem::TYPE);
    registerHandler(AnimationSystem::UPDATE, {this, &Animation::update});
}

Animation::~Animation() = default;

util::JSON Animation::serialize() const {
    util::JSON document;
    animation::saveAnimationJSON(document, &animations);
    return document;
}

void Animation::deserialize(const util::JSON& data) {
    if (ResourceScope* scope = ResourceScope::findNearest(getEntity()))
        read(data, scope);
    else
        m_kept.push_back(data);
}

void Animation::read(const util::JSON& document, ResourceScope* scope) {
    animation::LoaderScope sprites(scope);
    animation::loadAnimationJSON(&animations, document);
}

void Animation::onAttach() {
    // Without a scope above, sprite names resolve to no sprite; the rest of the documents still plays.
    std::vector<util::JSON> kept;
    // Taken out of the member first, so each document is read once and the loop is not disturbed
    // if m_kept grows meanwhile.
    kept.swap(m_kept);
    ResourceScope* scope = kept.empty() ? nullptr : ResourceScope::findNearest(getEntity());
    for (const util::JSON& document : kept)
        read(document, scope);
    getEntity()->registerAttachHandler<Entity>({this, &Animation::onAttachEntity});
    getEntity()->registerDetachHandler<Entity>({this, &Animation::onDetachEntity});
    m_listening = true;
}

void Animation::onDetach() {
    // Keeps the removal paired with the registration at the end of onAttach().
    if (m_listening) {
        getEntity()->removeAttachHandler<Entity>({this, &Animation::onAttachEntity});
        getEntity()->removeDetachHandler<Entity>({this, &Animation::onDetachEntity});
        m_listening = false;
    }
    m_kept.clear();
    animations.removeAllTargets();
}

void Animation::update(float dt) {
    animations.update(dt);
    animations.apply(animation::APPLY_FRAME);
}

void Animation::onAttachEntity(Entity* entity) {
    if (entity->name().empty())
        return;
    // A target of that name is pointed at the new entity, so a second one for the same name is not
    // added.
    if (auto* target = static_cast<animation::EntityTarget*>(animations.findTarget(entity->name()))) {
        target->setEntity(entity);
        return;
    }
    animations.addTarget(new animation::EntityTarget(entity, &m_handlers));
}

void Animation::onDetachEntity(Entity* entity) {
    if (animation::Target* target = animations.findTarget(entity->name()))
        animations.removeTarget(target);
}

} // namespace ecs
