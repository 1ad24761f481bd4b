#include <algorithm>
#include <ecs/Entity.h>
#include <ecs/Tag.h>
#include <ecs/TagSystem.h>
#include <lang/Log.h>

namespace ecs {

TagSystem::TagSystem()
    : m_link(lang::event::listen(Tag::TAG_CHANGED, [this](Tag* tag) { tagChanged(tag); })) {}

TagSystem::~TagSystem() = default;

void TagSystem::add(Component* component) {
    if (component->type() != Tag::TYPE) {
        lang::log::log("TagSystem", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Trying to add Component type of %s to TagSystem. Only Tags are supported",
                       component->type().text().c_str());
        return;
    }
    System::add(component);
    index(component->getEntity());
}

void TagSystem::remove(Component* component) {
    if (component->type() != Tag::TYPE) {
        lang::log::log("TagSystem", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Trying to remove Component type of %s from TagSystem. Only Tags are supported",
                       component->type().text().c_str());
        return;
    }
    Entity* entity = component->getEntity(); // read first: the base may drop the last reference
    System::remove(component);
    index(entity);
}

const std::vector<Entity*>& TagSystem::getEntities(const std::string& tag) {
    return m_entities[lang::Identifier(tag)];
}

void TagSystem::tagChanged(Tag* tag) {
    const auto& joined = components();
    if (std::find(joined.begin(), joined.end(), tag) != joined.end()) {
        index(tag->getEntity());
    }
}

void TagSystem::index(Entity* entity) {
    if (!entity) {
        return;
    }
    std::vector<lang::Identifier> carried;
    for (const lang::Ptr<Component>& component : components()) {
        const lang::Identifier tag = static_cast<const Tag&>(*component).tag();
        if (component->getEntity() == entity && tag != lang::Identifier()) {
            carried.push_back(tag);
        }
    }
    for (auto& [tag, entities] : m_entities) {
        if (std::find(carried.begin(), carried.end(), tag) == carried.end()) {
            entities.erase(std::remove(entities.begin(), entities.end(), entity), entities.end());
        }
    }
    for (const lang::Identifier& tag : carried) {
        std::vector<Entity*>& entities = m_entities[tag];
        if (std::find(entities.begin(), entities.end(), entity) == entities.end()) {
            entities.push_back(entity);
        }
    }
}

} // namespace ecs
