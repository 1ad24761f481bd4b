/*
 * Registers the tag name as a property and joins the TagSystem; changes the property reports go
 * out through TAG_CHANGED, which that system listens to.
 */
#include <ecs/Tag.h>
#include <ecs/TagSystem.h>

namespace ecs {

const lang::event::Event<void(Tag*)> Tag::TAG_CHANGED;

Tag::Tag(const char* tag) {
    create(lang::Identifier(tag));
}

void Tag::create(const lang::Identifier& tag) {
    registerProperty("tag", m_tag, tag, lang::Property<lang::Identifier>::Handler(this, &Tag::tagSet));
    registerToSystem(TagSystem::TYPE);
}

void Tag::tagSet(lang::Property<lang::Identifier>&, const lang::Identifier&) {
    lang::event::call(TAG_CHANGED, this);
}

} // namespace ecs
