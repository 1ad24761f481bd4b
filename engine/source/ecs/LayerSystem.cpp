/*
 * Keeps two tables by layer name: the entities on each layer and the depth set for it. The member
 * lists follow the Layer components that join, leave or change their name; a rename is handled as
 * a removal followed by an addition. Depths are set and asked for through events and do not depend
 * on the members, so a layer can have a depth before an entity is on it.
 */
#include <algorithm>
#include <ecs/Entity.h>
#include <ecs/Layer.h>
#include <ecs/LayerSystem.h>
#include <lang/Log.h>

namespace ecs {
namespace {

/// True for the empty identifier and for the identifier of the empty text.
bool isEmptyName(const lang::Identifier& name) {
    return name == lang::Identifier() || name.text().empty();
}

} // namespace

// Numbered in this order, after the events of ecs::Layer.
const lang::event::Event<void(const lang::Identifier&, const int&)> LayerSystem::SET_LAYER_Z;
const lang::event::Event<void(const lang::Identifier&, int&)> LayerSystem::GET_LAYER_Z;

LayerSystem::LayerSystem()
    : m_layerChanged(
          lang::event::listen(Layer::LAYER_CHANGED, [this](Layer* layer) { layerChanged(layer); })),
      m_setLayerZ(lang::event::listen(
          SET_LAYER_Z, [this](const lang::Identifier& layer, const int& z) { setLayerZ(layer, z); })),
      m_getLayerZ(lang::event::listen(
          GET_LAYER_Z, [this](const lang::Identifier& layer, int& z) { getLayerZ(layer, z); })) {}

LayerSystem::~LayerSystem() = default;

void LayerSystem::add(Component* component) {
    if (component->type() != Layer::TYPE) {
        lang::log::log("LayerSystem", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Trying to add Component type of %s to LayerSystem. Only Layers are supported",
                       component->type().text().c_str());
        return;
    }
    System::add(component);
    const auto* layer = static_cast<Layer*>(component);
    Entity* entity = layer->getEntity();
    // A layer without a name or an entity has been handed to System::add by now but stays out of
    // the lists; layerChanged can list it once it has a name.
    if (isEmptyName(layer->layer()) || !entity) {
        return;
    }
    std::vector<Entity*>& members = m_members[layer->layer()];
    // An entity with two layers of the same name is listed once.
    if (std::find(members.begin(), members.end(), entity) == members.end()) {
        members.push_back(entity);
    }
}

void LayerSystem::remove(Component* component) {
    if (component->type() != Layer::TYPE) {
        lang::log::log("LayerSystem", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Trying to remove Component type of %s from LayerSystem. Only Layers are supported",
                       component->type().text().c_str());
        return;
    }
    Entity* entity = component->getEntity();
    // Every list is searched, because after a rename the component holds the new name and the old
    // one is unknown here.
    for (auto& [name, members] : m_members) {
        members.erase(std::remove(members.begin(), members.end(), entity), members.end());
    }
    System::remove(component); // may drop the last reference to the layer
}

void LayerSystem::setLayerZ(const lang::Identifier& layer, const int& z) {
    m_depths[layer] = z;
}

void LayerSystem::getLayerZ(const lang::Identifier& layer, int& z) const {
    const auto found = m_depths.find(layer);
    // A layer whose depth was never set lies at 0.
    z = found == m_depths.end() ? 0 : found->second;
}

void LayerSystem::layerChanged(Layer* layer) {
    // Layers of another system, or none, are not this system's to list.
    const auto joined = layer->systems().find(TYPE);
    if (joined == layer->systems().end() || joined->second != this) {
        return;
    }
    // Keeps the layer alive between remove, which may release the system's reference, and add.
    const lang::Ptr<Layer> held(layer);
    remove(layer);
    add(layer);
}

const std::vector<Entity*>& LayerSystem::members(const lang::Identifier& layer) const {
    // Static, so that the reference returned for an unknown name outlives the call.
    static const std::vector<Entity*> none;
    const auto found = m_members.find(layer);
    return found == m_members.end() ? none : found->second;
}

} // namespace ecs
