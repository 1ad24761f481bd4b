#pragma once

#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <ecs/animation/EntityTarget.h>
#include <ecs/animation/Interface.h>
#include <util/JSON.h>
#include <vector>

namespace ecs {

class Entity;
class ResourceScope;

/// Plays keyframe animations on the entities of its subtree: it reads its animation document (its "data" in
/// scene JSON, see ecs::mockup::AnimationResource) into its interface, binds a target to every named entity
/// of the subtree as it attaches (entities of one name share a target, bound to the last one attached), and
/// advances and applies the interface once per frame in the animation system.
///
/// Sprite names of the document resolve in the nearest ecs::ResourceScope at or above the component's
/// entity. A document given before the component is on an entity under a scope is kept and read at attach.
/// Detaching drops the targets; the actions, and those playing, stay for the next attach. Created by name as
/// "ecs::Animation".
///
/// ```
/// auto* animation = static_cast<ecs::Animation*>(entity->findComponent(ecs::Animation::TYPE));
/// ecs::animation::Control* intro = animation->animations.playAction("intro",
/// ecs::animation::PLAYBACK_TO_END);
/// ```
class Animation : public Component {
public:
    static inline const TypeIdentifier TYPE{"ecs::Animation"};

    /// The actions and targets; users play and stop actions here.
    animation::Interface animations;

    /// With the default apply handlers; joins ecs::AnimationSystem.
    Animation();
    ~Animation() override;

    lang::Identifier type() const override { return TYPE; }

    /// The document of the actions.
    util::JSON serialize() const override;
    /// Reads the document now when the component is on an entity under a resource scope, else keeps it for
    /// the attach.
    void deserialize(const util::JSON& data) override;
    /// Reads the kept documents, then binds targets to the named entities of the subtree.
    void onAttach() override;
    /// Drops the targets and the kept documents.
    void onDetach() override;

    /// The frame step: advance, then write what changed.
    void update(float dt);

    /// Binds the target of the entity's name to it, made when there is none; an unnamed entity is ignored.
    void onAttachEntity(Entity* entity);
    /// Removes the target of the entity's name.
    void onDetachEntity(Entity* entity);

    const std::vector<animation::EntityTarget::ApplyHandler>& handlers() const { return m_handlers; }

private:
    /// Reads `document` with `scope` (null for none) as the resolver of sprite names.
    void read(const util::JSON& document, ResourceScope* scope);

    std::vector<util::JSON> m_kept;
    std::vector<animation::EntityTarget::ApplyHandler> m_handlers;
    bool m_listening = false;
};

} // namespace ecs
