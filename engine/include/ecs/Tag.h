#pragma once

#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Event.h>
#include <lang/Identifier.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>

namespace ecs {

class TagSystem;

/// Gives its entity a tag, by which attach handlers (ecs::EntityEvent) and ecs::TagSystem select it. An
/// entity's tag is the tag of its first ecs::Tag.
///
/// Property "tag" (lang::Identifier): the tag; the invalid identifier, the default, means no tag. Joins
/// "ecs::TagSystem".
class Tag : public Component {
    ZELMAR_PROPERTY_TABLE(ecs::Component)
public:
    static inline const TypeIdentifier TYPE{"ecs::Tag"};
    /// Delivered at once, with the tag component, whenever an attached tag changes (and when it attaches).
    static const lang::event::Event<void(Tag*)> TAG_CHANGED;

    /// The tag `tag`, or no tag when null.
    explicit Tag(const char* tag = nullptr);

    lang::Identifier type() const override { return TYPE; }

    /// The tag, or the invalid identifier.
    lang::Identifier tag() const { return m_tag.get(); }
    /// Sets the tag; on an attached component a change delivers TAG_CHANGED.
    void setTag(const lang::Identifier& tag) { m_tag.set(tag); }

private:
    friend class TagSystem;

    void create(const lang::Identifier& tag);
    void tagSet(lang::Property<lang::Identifier>& property, const lang::Identifier& previous);

    lang::Property<lang::Identifier> m_tag;
    // Kept by the tag system this tag joined: the system, the entity it lists, and the tag it lists it
    // under (the invalid identifier when none).
    TagSystem* m_system = nullptr;
    Entity* m_listedEntity = nullptr;
    lang::Identifier m_listedAs;
};

} // namespace ecs
