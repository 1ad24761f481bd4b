/*
 * Keeps, for each tag name, the entities that carry it. A joined Tag remembers its system, its
 * entity and the name it is listed under. Joining, leaving and renaming all end in index(), which
 * compares the names one entity is listed under with those it carries now and changes only the
 * lists that differ. An entity thus stands once under a name, even when several of its tags share
 * it.
 */
#include <algorithm>
#include <ecs/Entity.h>
#include <ecs/Tag.h>
#include <ecs/TagSystem.h>
#include <iterator>
#include <lang/Log.h>

namespace ecs {
namespace {

/// A few identifiers, kept on the stack: an entity rarely has more than one or two tags.
class Names {
public:
    void add(const lang::Identifier& name) {
        // The default identifier means no name. Dropping duplicates lets each() visit a name once,
        // so no entity is pushed twice.
        if (name == lang::Identifier() || contains(name)) {
            return;
        }
        if (m_size < INLINE) {
            m_inline[m_size++] = name;
        } else {
            m_more.push_back(name);
        }
    }
    bool contains(const lang::Identifier& name) const {
        return std::find(m_inline, m_inline + m_size, name) != m_inline + m_size ||
               std::find(m_more.begin(), m_more.end(), name) != m_more.end();
    }
    template <class Visit>
    void each(const Visit& visit) const {
        std::for_each(m_inline, m_inline + m_size, visit);
        std::for_each(m_more.begin(), m_more.end(), visit);
    }

private:
    static constexpr std::size_t INLINE = 4;
    lang::Identifier m_inline[INLINE];
    std::size_t m_size = 0;
    std::vector<lang::Identifier> m_more;
};

} // namespace

TagSystem::TagSystem()
    : m_link(lang::event::listen(Tag::TAG_CHANGED, [this](Tag* tag) { tagChanged(tag); })) {}

TagSystem::~TagSystem() {
    // Runs before the base destructor detaches what is left. A tag that points to another system
    // is left alone.
    for (const lang::Ptr<Component>& component : components()) {
        auto& tag = static_cast<Tag&>(*component);
        if (tag.m_system == this) {
            tag.m_system = nullptr;
        }
    }
}

void TagSystem::add(Component* component) {
    if (component->type() != Tag::TYPE) {
        lang::log::log("TagSystem", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Trying to add Component type of %s to TagSystem. Only Tags are supported",
                       component->type().text().c_str());
        return;
    }
    System::add(component);
    auto* tag = static_cast<Tag*>(component);
    if (tag->m_system == this) {
        return; // joined twice: listed already
    }
    tag->m_system = this;
    tag->m_listedEntity = tag->getEntity();
    // Still listed under no name, so index() sees the tag's name as newly carried and adds the
    // entity.
    tag->m_listedAs = lang::Identifier();
    index(tag->m_listedEntity);
}

void TagSystem::remove(Component* component) {
    if (component->type() != Tag::TYPE) {
        lang::log::log("TagSystem", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Trying to remove Component type of %s from TagSystem. Only Tags are supported",
                       component->type().text().c_str());
        return;
    }
    auto* tag = static_cast<Tag*>(component);
    Entity* entity = nullptr;
    lang::Identifier left;
    // The entity and name are copied out before the tag is cleared. index() then no longer counts
    // this tag and learns its old name through left.
    if (tag->m_system == this) {
        entity = tag->m_listedEntity;
        left = tag->m_listedAs;
        tag->m_system = nullptr;
        tag->m_listedEntity = nullptr;
        tag->m_listedAs = lang::Identifier();
    }
    System::remove(component); // may drop the last reference to the tag
    index(entity, left);
}

const std::vector<Entity*>& TagSystem::getEntities(const std::string& tag) {
    return m_entities[lang::Identifier(tag)];
}

void TagSystem::tagChanged(Tag* tag) {
    if (tag->m_system == this) {
        index(tag->m_listedEntity);
    }
}

// Example: an entity has two tags "a" and one becomes "b". Listed is {a} and carried {a, b}, so
// only "b" gains the entity. When the other becomes "b" too, listed is {b, a} and carried {b}, so
// the entity leaves "a".
void TagSystem::index(Entity* entity, const lang::Identifier& left) {
    if (!entity) {
        return;
    }
    // The tags it is listed under, and those it carries now, from the tag components joined here.
    Names listed;
    Names carried;
    listed.add(left);
    for (const lang::Ptr<Component>& component : entity->components()) {
        if (component->type() != Tag::TYPE) {
            continue;
        }
        auto& tag = static_cast<Tag&>(*component);
        if (tag.m_system == this && tag.m_listedEntity == entity) {
            listed.add(tag.m_listedAs);
            carried.add(tag.tag());
            tag.m_listedAs = tag.tag();
        }
    }
    listed.each([&](const lang::Identifier& name) {
        if (!carried.contains(name)) {
            std::vector<Entity*>& entities = m_entities[name];
            // The last arrivals are the likeliest to leave first: look from the end.
            const auto found = std::find(entities.rbegin(), entities.rend(), entity);
            if (found != entities.rend()) {
                // base() of a reverse iterator points one past its element, so the step forward is
                // needed to erase the entity itself.
                entities.erase(std::next(found).base());
            }
        }
    });
    carried.each([&](const lang::Identifier& name) {
        if (!listed.contains(name)) {
            m_entities[name].push_back(entity);
        }
    });
}

} // namespace ecs
