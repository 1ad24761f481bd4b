#pragma once

#include <ecs/System.h>
#include <ecs/TypeIdentifier.h>
#include <lang/EventLink.h>
#include <lang/Identifier.h>
#include <lang/Ptr.h>
#include <map>
#include <string>
#include <vector>

namespace ecs {

class Entity;
class Tag;

/// Keeps, for every tag, the attached entities that carry it, so that they are found without a walk of the
/// tree. ecs::Tag components join it while attached; an entity is listed under the tag of each of its joined
/// tag components, and a tag that changes moves its entity at once.
///
/// Joining, leaving and a change of tag cost time in the number of components of the entity concerned,
/// besides finding the entity in a list it leaves (from the end of the list, where the last arrivals are).
class TagSystem : public System {
public:
    static inline const TypeIdentifier TYPE{"ecs::TagSystem"};

    /// Follows the changes of every tag (ecs::Tag::TAG_CHANGED).
    TagSystem();
    ~TagSystem() override;

    lang::Identifier type() const override { return TYPE; }

    /// For an ecs::Tag: joins it and, when its tag is valid, appends its entity to the tag's list unless it
    /// is there. Any other type logs the WARNING "Trying to add Component type of %s to TagSystem. Only
    /// Tags are supported" under the tag "TagSystem" and is not stored.
    void add(Component* component) override;
    /// For an ecs::Tag: lets it leave, and its entity leaves the lists of the tags that none of its joined
    /// tag components carries any more. Any other type logs the WARNING "Trying to remove Component type of
    /// %s from TagSystem. Only Tags are supported".
    void remove(Component* component) override;

    /// The entities carrying `tag`, in order of arrival; a list is made for a tag nobody carries, and stays
    /// valid, and up to date, while the system lives.
    const std::vector<Entity*>& getEntities(const std::string& tag);

private:
    /// Moves the entity of a joined tag to its new tag's list; tags that did not join are left alone.
    void tagChanged(Tag* tag);
    /// Lists `entity` under exactly the tags of its tag components joined here, keeping its place in the
    /// lists it stays in. `left` is the tag under which a tag that just left listed it.
    void index(Entity* entity, const lang::Identifier& left = lang::Identifier());

    std::map<lang::Identifier, std::vector<Entity*>> m_entities;
    lang::Ptr<lang::event::Link> m_link;
};

} // namespace ecs
